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

// Keys of Control.ini that override them.
inline constexpr const char* kServiceHostKey = "ServiceHost"; // host or host:port
inline constexpr const char* kInternetProbeUrlKey = "InternetProbeUrl"; // loader's internet test
inline constexpr const char* kInstallationKeyKey = "InstallationKey";

std::string ConfiguredServiceHost(const std::filesystem::path& controlIni);
std::string ConfiguredInternetProbeUrl(const std::filesystem::path& controlIni);
std::string ConfiguredInstallationKey(const std::filesystem::path& controlIni);

} // namespace quillon
