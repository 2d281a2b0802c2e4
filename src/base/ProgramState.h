#pragma once
// Program-wide state of Quillon: one instance, owned by the main window, lives as long as the
// program. Nothing else in the program is global.
#include <string>
#include <vector>

namespace quillon {

struct ProgramState {
    std::string CommandLine;
    std::string ServiceHost;
    std::string InstallationKey;
    std::string ServerTime;
    bool IsUnloading = false;
    bool SearchResultsShown = false;
    bool FirstSortDone = false;
    std::string ControlIniPath;
    std::string TitleFilterText;
    std::string StatusBaseText;
    std::vector<std::string> ClipboardLines;
    std::string PeekMessageId;
    std::string PeekResult;
    bool FileIndexRunning = false;
    std::string WordPadPath;
};

} // namespace quillon
