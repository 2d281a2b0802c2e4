#pragma once
// Where WordPad lives on Windows: the App Paths registry value of WORDPAD.EXE, reduced to the
// program path and expanded from its %ProgramFiles% reference. The rules are plain functions so
// they can be checked anywhere; only the registry read is Windows-only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr const char* kWordPadAppPathsKey
    = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE";

// The command-line rule: a value that starts with a double quote and has a second one gives the
// text between them; otherwise, when it holds a backslash, it is cut before the first blank after
// the last backslash (dropping arguments that follow the program).
std::string ProgramPartOfCommandLine(std::string_view value);

// The value's "%ProgramFiles%\relative\path" made absolute: the ProgramFiles folder, "\", then
// the text after the first "%\". A value without such a reference is returned as it is.
std::string ExpandProgramFilesReference(std::string_view value, std::string_view programFilesFolder);

// The registry's default value of the WordPad key as the read gives it, terminating NUL
// included; nothing when any call fails.
using WordPadRegistryReader = std::function<std::optional<std::string>()>;

// WordPad's program path in short form. `cache` (the program-wide WordPadPath) is filled from
// the registry only while it is empty, with one retry; "" when the registry has no usable value.
std::string WordPadPath(std::string& cache, const WordPadRegistryReader& readRegistry,
    std::string_view programFilesFolder, const std::function<std::string(const std::string&)>& shortPath);

#ifdef _WIN32
// HKEY_LOCAL_MACHINE\<kWordPadAppPathsKey>, default value: size first, then the value.
std::optional<std::string> ReadWordPadRegistryValue();
#endif

} // namespace quillon
