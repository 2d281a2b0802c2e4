#include "support/Standin.h"

#include <stdexcept>

namespace quillon::test {

RunningStandin::RunningStandin(std::filesystem::path dataFolder)
    : server_(std::make_unique<standin::Server>(std::move(dataFolder)))
{
    // A zero from Start is taken to mean no port was bound.
    if (server_->Start("127.0.0.1", 0) == 0)
        throw std::runtime_error("stand-in service could not bind a loopback port");
}

RunningStandin::~RunningStandin()
{
    server_->Stop();
}

std::unique_ptr<TempDir> GeneratedData(const standin::GenerateOptions& options)
{
    auto data = std::make_unique<TempDir>();
    standin::Generate(data->path(), options);
    return data;
}

} // namespace quillon::test
