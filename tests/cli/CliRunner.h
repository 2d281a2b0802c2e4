#pragma once
// Runs quillon-cli as a program and keeps what it printed.
#include "support/TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs quillon-cli with `args` against the program folder `folder`; with `workingDir`, from
// there (so that a relative `folder` names a folder inside it).
inline Result RunCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
    const std::filesystem::path& workingDir = {})
{
    test::TempDir capture;
    std::string command = workingDir.empty() ? std::string() : "cd " + Quote(workingDir) + " && ";
    command += Quote(std::string(QUILLON_BINARY_DIR) + "/src/quillon-cli") + " --folder " + Quote(folder);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    command += " >" + Quote(capture / "out") + " 2>" + Quote(capture / "err");
    Result result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = test::ReadBytes(capture / "out");
    result.err = test::ReadBytes(capture / "err");
    return result;
}

} // namespace quillon
