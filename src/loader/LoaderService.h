#pragma once
// The loader's own service requests.
#include "base/Runtime.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

// The loader's reachability probe: the reply text ("Yes" when the service is up), "" after 10 s.
std::string LoaderIsAvaliable(const Runtime& runtime, std::string_view serviceHost);

// True when a POST to a well-known public site completes within 5 s, whatever the reply; tells a
// missing internet connection apart from an unreachable service.
bool IsYahooAvaliable(const Runtime& runtime, std::string_view probeUrl);

// The service's current main program version as text ("" after 10 s).
std::string GetRemoteVersion(const Runtime& runtime, std::string_view serviceHost);
// The size of the adverts archive as text ("" after 10 s).
std::string AddsSize(const Runtime& runtime, std::string_view serviceHost);
// Fetches the adverts archive and writes it to `addsZip` when the reply begins with "PK";
// returns "" in every case.
std::string GetAdds(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& addsZip);

// The four synchronous downloads: the reply's bytes replace `target` (written beside it and
// renamed into place). False, and nothing written, when no reply came.
bool GetUpdatedClient(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetUnrar(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetUnzip(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetHelper(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);

inline constexpr int kLoaderLimitMs = 10000;
inline constexpr int kInternetProbeLimitMs = 5000;

} // namespace quillon
