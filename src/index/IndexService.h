#pragma once
// The three service requests a category load makes, behind an interface so the load can be
// driven by a fake in tests; ServiceIndex sends them to the service.
#include "service/Service.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

class IndexService {
public:
    virtual ~IndexService() = default;
    virtual bool UpdateBaseZipFile(std::string_view remoteListName, std::string_view localSizeText) = 0;
    virtual std::string GetUpdateCount(std::string_view lindex, std::string_view remoteName) = 0;
    virtual std::string GetLatestNzbs(std::string_view lindex, std::string_view remoteName) = 0;
};

class ServiceIndex final : public IndexService {
public:
    // Requests with a context that stays as it is.
    explicit ServiceIndex(const ServiceContext& context)
        : context_([&context] { return context; })
    {
    }
    // Requests with the settings of the moment each time (a window reads them at start-up, after
    // its index has been made).
    explicit ServiceIndex(std::function<ServiceContext()> context)
        : context_(std::move(context))
    {
    }
    bool UpdateBaseZipFile(std::string_view remoteListName, std::string_view localSizeText) override;
    std::string GetUpdateCount(std::string_view lindex, std::string_view remoteName) override;
    std::string GetLatestNzbs(std::string_view lindex, std::string_view remoteName) override;

private:
    std::function<ServiceContext()> context_;
};

} // namespace quillon
