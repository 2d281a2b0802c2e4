#pragma once
// Handing files and addresses to other programs: the desktop's default handler, the text
// viewer (the role WordPad plays on Windows), the user's NZB program and the companion
// downloader. Every program gets the file path as its one argument; nothing goes through a shell.
#include "nzb/Platform.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class LocalStore;

// Control.ini key (section "APPLICATION") naming the text viewer: a program path, or a name
// looked up on PATH. The whole value is the program; it takes no arguments.
inline constexpr const char* kTextViewerKey = "TextViewer";
// The usual desktop text editors, tried in this order when no viewer is set.
inline constexpr std::string_view kUsualTextEditors[] = {
    "gnome-text-editor",
    "gedit",
    "kate",
    "kwrite",
    "mousepad",
    "pluma",
    "xed",
    "featherpad",
    "leafpad",
    "geany",
};
inline constexpr const char* kDesktopOpener = "xdg-open";
// The companion downloader in the program folder.
inline constexpr const char* kDownloaderProgram = "Drayburn";
inline constexpr std::string_view kErrorStartingProgram = "Error starting program";

// The program that shows text files: the TextViewer setting when it names an executable, else
// the first usual editor found on `searchPath`, else the desktop opener; "" when none exists.
std::string TextViewerProgram(std::string_view textViewerSetting, std::string_view searchPath);

// The target with the desktop's default action (xdg-open). The outcome is not reported.
void OpenDocument(const std::string& target);

// The file in the text viewer chosen from Control.ini and PATH. False when nothing could be
// started (an empty path is never handed on).
bool OpenInWordPad(const std::string& filePath, const std::filesystem::path& controlIni);

// The file with the NZB program named by NzbExternal in Control.ini. False when none is set or
// it could not be started.
bool OpenWithNzbProgram(const std::string& filePath, const std::filesystem::path& controlIni);

// A written NZB document to its program: the NZB program when NzbExternal is set, otherwise the
// text viewer. An empty path opens nothing.
bool OpenNzbFile(const std::string& filePath, const std::filesystem::path& controlIni);

// The path itself where the platform has no short names; "" when nothing exists there.
std::string GetShortPath(const std::string& path);

// The user's profile (home) folder followed by the separator.
std::string UserProfileFolder();

// The first of `windows` (in stacking order) owned by the process, 0 when none is.
std::uint64_t FindProcessWindow(long processId, const std::vector<platform::TopLevelWindow>& windows);
// The same over the platform's top-level windows. It does not wait for the program to open one.
std::uint64_t FindProcessWindow(long processId);

// Starts the downloader from the program folder. When it cannot be started `inform` gets
// "Error starting program" and the result is 0; otherwise its window, or 0 when it has none yet.
std::uint64_t LoadDownloadWindow(const LocalStore& store, const std::function<void(const std::string&)>& inform);

} // namespace quillon
