/*
 * Reads the service and news-server settings from the application section of the control ini file,
 * and uses built-in defaults wherever the value read is empty. ConfiguredNntpServer reads the TLS
 * flag first, because that flag picks the default port that SplitHostPort falls back on when the
 * server entry names none.
 */
#include "base/Config.h"

#include "base/IniFiles.h"

namespace quillon {
namespace {
// An empty value counts as unset, so a key that is present but blank also yields the fallback.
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

// Leaves host as the whole text and port as defaultPort unless the text has exactly one colon
// followed by 1 to 5 digits in 1..65535. "news.host:563" gives host "news.host" and port 563,
// while "a::1" keeps both unchanged.
void SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port)
{
    host = text;
    port = defaultPort;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon)
        return; // no port, or an IPv6 address without one
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    const int value = std::stoi(digits);
    if (value < 1 || value > 65535)
        return;
    host = text.substr(0, colon);
    port = value;
}

NntpSettings ConfiguredNntpServer(const std::filesystem::path& controlIni)
{
    NntpSettings server;
    server.tls = ReadSetting(kApplicationSection, kNntpTlsKey, controlIni) == "1";
    SplitHostPort(SettingOr(controlIni, kNntpServerKey, kDefaultNntpHost), server.tls ? kNntpTlsPort : kNntpPort,
        server.host, server.port);
    server.user = SettingOr(controlIni, kNntpUserKey, kDefaultNntpUser);
    server.password = SettingOr(controlIni, kNntpPasswordKey, kDefaultNntpPassword);
    server.caFile = ReadSetting(kApplicationSection, kNntpCaFileKey, controlIni);
    return server;
}

} // namespace quillon
