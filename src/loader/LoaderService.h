#pragma once
// The loader's own service requests.
#include "base/Runtime.h"
#include "loader/LoaderFiles.h"
#include "service/Endpoints.h"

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

// One of the loader's file downloads, waited for until it ends (there is no time limit: a program
// takes as long as it takes); window events run meanwhile.
DownloadedFile FetchFile(const Runtime& runtime, std::string_view serviceHost, Row row);

// Installs a judged download at `target`: written beside it, made executable and renamed into
// place, so `target` is either the old file or the whole new one. False when the download was
// refused (see JudgeDownload) or could not be written; `target` is then left as it was.
bool InstallDownload(const DownloadedFile& download, const std::filesystem::path& target, ExecutableFormat format);

// The four program and library downloads. Each replaces `target` only with a complete
// executable file: the main program as this platform runs it, the libraries as Windows DLLs.
bool GetUpdatedClient(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetUnrar(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetUnzip(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);
bool GetHelper(const Runtime& runtime, std::string_view serviceHost, const std::filesystem::path& target);

inline constexpr int kLoaderLimitMs = 10000;
// How long one poll of a file download waits for the network before window events run again.
inline constexpr int kDownloadPollMs = 50;
inline constexpr int kInternetProbeLimitMs = 5000;

} // namespace quillon
