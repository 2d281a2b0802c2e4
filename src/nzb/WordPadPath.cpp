/*
 * Finds a program's path from a registry command-line value. WordPadPath reads the raw value
 * through the given reader, drops its final NUL, keeps only the program part and caches that in
 * the caller's string, so later calls do not read again. It then replaces a "%\" reference with
 * the program-files folder and, when given one, applies the short-path function.
 */
#include "nzb/WordPadPath.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillon {

std::string ProgramPartOfCommandLine(std::string_view value)
{
    // A value that opens with a quote gives what lies inside the quotes: "\"C:\\A\\w.exe\" %1"
    // gives "C:\\A\\w.exe". An unclosed quote falls through to the unquoted rule.
    if (!value.empty() && value.front() == '"') {
        const std::size_t closing = value.find('"', 1);
        if (closing != std::string_view::npos)
            return std::string(value.substr(1, closing - 1));
    }
    const std::size_t lastBackslash = value.rfind('\\');
    if (lastBackslash == std::string_view::npos)
        return std::string(value);
    // The cut is at the first blank after the last backslash, so blanks inside folder names stay:
    // "C:\\Pro Files\\w.exe %1" gives "C:\\Pro Files\\w.exe".
    const std::size_t blank = value.find(' ', lastBackslash);
    return std::string(value.substr(0, blank));
}

std::string ExpandProgramFilesReference(std::string_view value, std::string_view programFilesFolder)
{
    const std::size_t reference = value.find("%\\");
    if (reference == std::string_view::npos)
        return std::string(value);
    // Everything up to and including the "%\" is replaced: "%ProgramFiles%\\A\\w.exe" with folder
    // "C:\\PF" gives "C:\\PF\\A\\w.exe".
    return std::string(programFilesFolder) + "\\" + std::string(value.substr(reference + 2));
}

std::string WordPadPath(std::string& cache, const WordPadRegistryReader& readRegistry,
    std::string_view programFilesFolder, const std::function<std::string(const std::string&)>& shortPath)
{
    // The reader is tried at most twice, and only while nothing is cached.
    for (int attempt = 0; attempt < 2 && cache.empty(); ++attempt) {
        std::optional<std::string> raw = readRegistry ? readRegistry() : std::nullopt;
        if (raw && !raw->empty()) {
            raw->pop_back(); // the terminating NUL
            cache = ProgramPartOfCommandLine(*raw);
        }
    }
    if (cache.empty())
        return {};
    const std::string full = ExpandProgramFilesReference(cache, programFilesFolder);
    return shortPath ? shortPath(full) : full;
}

#ifdef _WIN32
std::optional<std::string> ReadWordPadRegistryValue()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWordPadAppPathsKey, 0, 0x20019, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    std::optional<std::string> value;
    // The first query only asks for the size; the second fills a buffer of that size and keeps as
    // many bytes as it reports.
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        std::string buffer(size, '\0');
        if (RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size)
            == ERROR_SUCCESS)
            value = buffer.substr(0, size);
    }
    RegCloseKey(key);
    return value;
}
#endif

} // namespace quillon
