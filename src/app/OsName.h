#pragma once
// The operating-system name sent with the first activity report of a session, from the three
// numbers of a Windows version record.
#include <optional>
#include <string>

namespace quillon {

struct VersionRecord {
    int platform = 0; // 0 Win32s, 1 Windows 9x, 2 NT; anything else is a platform the table does not know
    int major = 0;
    int minor = 0;
};

inline constexpr int kPlatformWin32s = 0;
inline constexpr int kPlatformWindows9x = 1;
inline constexpr int kPlatformNt = 2;
// What this machine reports: not one of the Windows platforms.
inline constexpr int kPlatformNotWindows = -1;

// The name for one version record; "" for a platform the table does not know.
std::string OsName(int platform, int major, int minor);
// As above; nothing (a failed version query) gives "Unable to identify your version of Windows.".
std::string OsName(const std::optional<VersionRecord>& record);

// The version record of the running machine.
std::optional<VersionRecord> ThisMachineVersion();

} // namespace quillon
