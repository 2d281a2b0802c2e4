#pragma once
// Whether a Quillon main window is already open. Where the window system lets us read the titles
// of top-level windows (X11), a window whose title contains "Quillon - " and the site name
// answers it. Where it does not (Wayland), Quillon holds a lock in its program folder while it
// runs and the lock answers instead.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The caption Quillon's main window carries: "Quillon - " followed by the site name.
std::string MainWindowCaption();

// True when one of the titles contains `caption` anywhere in it.
bool AnyTitleContains(const std::vector<std::string>& titles, std::string_view caption);

// The titles of the top-level windows of an X display (nullptr: $DISPLAY), read with or without
// a window manager: windows a manager has framed are looked for inside their frames. Nothing
// when no X display can be opened.
std::optional<std::vector<std::string>> X11TopLevelTitles(const char* display = nullptr);

// The lock Quillon holds in its program folder while it runs, released when this ends (also
// when the program is killed: the system drops the lock with the process).
class ProgramFolderLock {
public:
    explicit ProgramFolderLock(const std::filesystem::path& folder);
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lock file's name in the program folder.
inline constexpr std::string_view kProgramLockFile = "Quillon.lock";

// True while some process holds the program folder's lock.
bool ProgramFolderLocked(const std::filesystem::path& folder);

// The running-copy test of the loader: window titles where they can be read, the program folder
// lock otherwise (no X display, or a Wayland session where X shows only part of the windows).
bool MainWindowOpen(const std::filesystem::path& folder);

} // namespace quillon
