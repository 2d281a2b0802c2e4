#pragma once
// Settings the programs need that no user screen sets: where the service and the news server
// are, which key this installation has. Each has a built-in default and is overridden by a key
// of section "APPLICATION" in Control.ini.
#include <filesystem>
#include <string>

namespace quillon {

// Built-in values.
inline constexpr const char* kDefaultServiceHost = "index.quillon.example";
inline constexpr const char* kDefaultInternetProbeUrl = "http://www.example.com/";
inline constexpr const char* kDefaultInstallationKey = "QN-7F3A-22C9-D41E";
inline constexpr const char* kSiteName = "Quillon Index";
inline constexpr const char* kDefaultNntpHost = "news.quillon.example";
inline constexpr const char* kDefaultNntpUser = "derlan417";
inline constexpr const char* kDefaultNntpPassword = "tellind7";
inline constexpr int kNntpPort = 119;
inline constexpr int kNntpTlsPort = 563;

// Keys of Control.ini that override them.
inline constexpr const char* kServiceHostKey = "ServiceHost"; // host or host:port
inline constexpr const char* kInternetProbeUrlKey = "InternetProbeUrl"; // loader's internet test
inline constexpr const char* kInstallationKeyKey = "InstallationKey";
inline constexpr const char* kNntpServerKey = "NntpServer"; // host or host:port of the news server
inline constexpr const char* kNntpUserKey = "NntpUser";
inline constexpr const char* kNntpPasswordKey = "NntpPassword";
inline constexpr const char* kNntpTlsKey = "NntpTls"; // "1": talk TLS
inline constexpr const char* kNntpCaFileKey = "NntpCaFile"; // PEM file of the trusted authorities

// The news server the archive peek talks to.
struct NntpSettings {
    std::string host;
    int port = kNntpPort;
    std::string user;
    std::string password;
    bool tls = false;
    std::string caFile; // empty: the system's store
};

std::string ConfiguredServiceHost(const std::filesystem::path& controlIni);
std::string ConfiguredInternetProbeUrl(const std::filesystem::path& controlIni);
std::string ConfiguredInstallationKey(const std::filesystem::path& controlIni);
NntpSettings ConfiguredNntpServer(const std::filesystem::path& controlIni);
// Splits "host" or "host:port"; the port is `defaultPort` when none (or no valid one) is given.
void SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port);

} // namespace quillon
