#pragma once
// Starting the main program: detached, in its own folder, with one argument.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

// The command line the program is started with: its full path, one blank and the argument.
std::string CommandLineOf(const std::filesystem::path& program, std::string_view argument);

// Starts `program` with `argument` in `folder` without waiting for it; it goes on running after
// the caller ends. "" when it started, otherwise why it did not.
std::string StartDetached(
    const std::filesystem::path& program, std::string_view argument, const std::filesystem::path& folder);

} // namespace quillon
