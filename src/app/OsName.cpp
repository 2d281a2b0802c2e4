/*
 * Maps the platform, major and minor numbers of a Windows version record to a display name, with a
 * fixed message when no record is given.
 */
#include "app/OsName.h"

namespace quillon {

std::string OsName(int platform, int major, int minor)
{
    switch (platform) {
    case kPlatformWin32s:
        return "Win32s on Windows 3.1";
    case kPlatformWindows9x:
        // Within 9x only minor 0 and 90 are told apart; any other minor, such as 10, gives Windows
        // 98.
        if (minor == 0)
            return "Windows 95";
        if (minor == 90)
            return "Windows Me";
        return "Windows 98";
    case kPlatformNt:
        // NT 3 gives one name for any minor; a pair not listed, such as 6.2 or 10.0, falls through
        // to Windows NT.
        if (major == 3)
            return "Windows NT 3.5";
        if (major == 4)
            return "Windows NT 4.0";
        if (major == 5 && minor == 0)
            return "Windows 2000";
        if (major == 5 && minor == 1)
            return "Windows XP";
        if (major == 5 && minor == 2)
            return "Windows Server 2003";
        if (major == 6 && minor == 0)
            return "Windows Vista/Server 2008";
        if (major == 6 && minor == 1)
            return "Windows 7/Server 2008 R2";
        return "Windows NT";
    default:
        return "";
    }
}

std::string OsName(const std::optional<VersionRecord>& record)
{
    if (!record)
        return "Unable to identify your version of Windows.";
    return OsName(record->platform, record->major, record->minor);
}

std::optional<VersionRecord> ThisMachineVersion()
{
    // The programs run on a platform with no Windows version record; the query itself works.
    return VersionRecord { kPlatformNotWindows, 0, 0 };
}

} // namespace quillon
