#pragma once
// The stand-in service, started in the test's own process on an ephemeral loopback port.
#include "Generator.h"
#include "Server.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quillon::test {

class RunningStandin {
public:
    explicit RunningStandin(std::filesystem::path dataFolder = {});
    ~RunningStandin();

    standin::Server& server() { return *server_; }
    standin::Server* operator->() { return server_.get(); }
    // "127.0.0.1:PORT", the value for ServiceHost.
    std::string Host() const { return server_->HostAndPort(); }

private:
    std::unique_ptr<standin::Server> server_;
};

// A temporary folder holding the stand-in's data generated with `options`.
std::unique_ptr<TempDir> GeneratedData(const standin::GenerateOptions& options);

} // namespace quillon::test
