#pragma once
// The operating-system calls behind the external-program operations, in one place: starting a
// program, finding one on PATH, the environment, the user's home, short path names and the
// top-level windows. Programs are started directly with their arguments, never through a shell,
// so a path with blanks or quotes arrives as the one argument it is.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::platform {

// Starts `program` (a path, or a name looked up on PATH) with `arguments` and does not wait for
// it; it is not a child that must be reaped. Returns its process id, or 0 when it could not be
// started (missing, not executable, exec failed).
long StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// The full path of the first executable file called `name` in the ":"-separated folders of
// `searchPath`; "" when there is none. A name with a "/" is returned as it is when executable.
std::string FindProgram(std::string_view name, std::string_view searchPath);

// An environment variable's value, "" when unset.
std::string Environment(const char* name);

// The user's home folder (HOME, else the password database), without a trailing separator.
std::string HomeFolder();

// The short form of an existing path. This platform has no short names, so it is the path
// itself; "" when nothing exists there.
std::string ShortPathName(const std::string& path);

struct TopLevelWindow {
    std::uint64_t handle = 0;
    long processId = 0;
};
// The top-level windows in stacking order. The core has no window-system library, so this
// platform reports none.
std::vector<TopLevelWindow> TopLevelWindows();

} // namespace quillon::platform
