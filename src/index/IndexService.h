#pragma once
// The three service requests a category load makes, behind an interface so the load can be
// driven by a fake in tests; ServiceIndex sends them to the service.
#include "service/Service.h"

#include <string>
#include <string_view>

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
    explicit ServiceIndex(const ServiceContext& context)
        : context_(context)
    {
    }
    bool UpdateBaseZipFile(std::string_view remoteListName, std::string_view localSizeText) override;
    std::string GetUpdateCount(std::string_view lindex, std::string_view remoteName) override;
    std::string GetLatestNzbs(std::string_view lindex, std::string_view remoteName) override;

private:
    const ServiceContext& context_;
};

} // namespace quillon
