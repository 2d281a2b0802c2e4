/*
 * Finds and starts, through the platform layer, the external programs that files are handed to:
 * the text viewer, the NZB program from Control.ini, the desktop opener and the downloader.
 * OpenNzbFile picks the NZB program when NzbExternal is set, otherwise the text viewer. A start
 * counts as successful when StartProgram returns a value other than 0, and that value is also used
 * as the process id to look up the downloader's window.
 */
#include "nzb/ExternalPrograms.h"

#include "base/IniFiles.h"
#include "base/LocalStore.h"

namespace quillon {

std::string TextViewerProgram(std::string_view textViewerSetting, std::string_view searchPath)
{
    // Search order: the setting, then each usual editor in list order, then xdg-open. An empty
    // FindProgram result means that step found nothing.
    if (std::string chosen = platform::FindProgram(textViewerSetting, searchPath); !chosen.empty())
        return chosen;
    for (std::string_view editor : kUsualTextEditors)
        if (std::string found = platform::FindProgram(editor, searchPath); !found.empty())
            return found;
    return platform::FindProgram(kDesktopOpener, searchPath);
}

void OpenDocument(const std::string& target)
{
    if (!target.empty())
        platform::StartProgram(kDesktopOpener, { target });
}

bool OpenInWordPad(const std::string& filePath, const std::filesystem::path& controlIni)
{
    if (filePath.empty())
        return false;
    const std::string viewer = TextViewerProgram(
        ReadSetting(kApplicationSection, kTextViewerKey, controlIni), platform::Environment("PATH"));
    return !viewer.empty() && platform::StartProgram(viewer, { filePath }) != 0;
}

bool OpenWithNzbProgram(const std::string& filePath, const std::filesystem::path& controlIni)
{
    const std::string program = ReadNzbExternal(controlIni);
    if (filePath.empty() || program.empty())
        return false;
    return platform::StartProgram(program, { filePath }) != 0;
}

bool OpenNzbFile(const std::string& filePath, const std::filesystem::path& controlIni)
{
    if (filePath.empty())
        return false;
    // Once NzbExternal is set, the text viewer is never tried, even when the NZB program fails to
    // start.
    if (!ReadNzbExternal(controlIni).empty())
        return OpenWithNzbProgram(filePath, controlIni);
    return OpenInWordPad(filePath, controlIni);
}

std::string GetShortPath(const std::string& path)
{
    return platform::ShortPathName(path);
}

std::string UserProfileFolder()
{
    const std::string home = platform::HomeFolder();
    // Example: "/home/u" becomes "/home/u/", and a home folder that already ends in "/" is kept as
    // it is.
    return home.ends_with('/') ? home : home + "/";
}

std::uint64_t FindProcessWindow(long processId, const std::vector<platform::TopLevelWindow>& windows)
{
    for (const platform::TopLevelWindow& window : windows)
        if (window.processId == processId)
            return window.handle;
    return 0;
}

std::uint64_t FindProcessWindow(long processId)
{
    return FindProcessWindow(processId, platform::TopLevelWindows());
}

std::uint64_t LoadDownloadWindow(const LocalStore& store, const std::function<void(const std::string&)>& inform)
{
    const std::string program = (store.Folder() / kDownloaderProgram).string();
    const long processId = platform::StartProgram(program, {});
    if (processId == 0) {
        if (inform)
            inform(std::string(kErrorStartingProgram));
        return 0;
    }
    // The window is looked up once, right after the start, so a program that has not yet opened a
    // window gives 0.
    return FindProcessWindow(processId);
}

} // namespace quillon
