#include "base/Config.h"

#include "base/IniFiles.h"

namespace quillon {
namespace {
std::string SettingOr(const std::filesystem::path& controlIni, const char* key, const char* fallback)
{
    std::string value = ReadSetting(kApplicationSection, key, controlIni);
    return value.empty() ? std::string(fallback) : value;
}
} // namespace

std::string ConfiguredServiceHost(const std::filesystem::path& controlIni)
{
    return SettingOr(controlIni, kServiceHostKey, kDefaultServiceHost);
}

std::string ConfiguredInternetProbeUrl(const std::filesystem::path& controlIni)
{
    return SettingOr(controlIni, kInternetProbeUrlKey, kDefaultInternetProbeUrl);
}

std::string ConfiguredInstallationKey(const std::filesystem::path& controlIni)
{
    std::string value = ReadSetting(kApplicationSection, kInstallationKeyKey, controlIni);
    return value.empty() ? std::string(kDefaultInstallationKey) : value;
}

} // namespace quillon
