/*
 * Checks OsName, which turns a platform id and a major and minor version into a Windows name,
 * against a table of cases. It also checks the overload that takes an optional version: an empty
 * optional gives an error sentence, and the version read from this machine gives an empty name.
 */
#include "app/OsName.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// One table row: the three numbers handed to OsName and the exact name expected back.
struct OsCase {
    int platform, major, minor;
    const char* name;
};

TEST(OsName, EveryRowOfTheVersionTable)
{
    // The rows also show the fallbacks. Platform 0 gives Win32s for both 3.10 and 0.0. Platform 1
    // gives Windows 98 for any pair other than 4.0 and 4.90. Platform 2 gives plain Windows NT for
    // an unlisted pair such as 5.3, 6.2, 10.0 or 2.0. Platforms 3 and -1 give an empty name.
    const OsCase cases[] = {
        { 0, 3, 10, "Win32s on Windows 3.1" },
        { 0, 0, 0, "Win32s on Windows 3.1" },
        { 1, 4, 0, "Windows 95" },
        { 1, 4, 90, "Windows Me" },
        { 1, 4, 10, "Windows 98" },
        { 1, 9, 1, "Windows 98" },
        { 2, 3, 51, "Windows NT 3.5" },
        { 2, 4, 0, "Windows NT 4.0" },
        { 2, 5, 0, "Windows 2000" },
        { 2, 5, 1, "Windows XP" },
        { 2, 5, 2, "Windows Server 2003" },
        { 2, 5, 3, "Windows NT" },
        { 2, 6, 0, "Windows Vista/Server 2008" },
        { 2, 6, 1, "Windows 7/Server 2008 R2" },
        { 2, 6, 2, "Windows NT" },
        { 2, 10, 0, "Windows NT" },
        { 2, 2, 0, "Windows NT" },
        { 3, 5, 1, "" },
        { -1, 0, 0, "" },
    };
    // The streamed platform.major.minor labels any failing row so it can be found in the table.
    for (const OsCase& c : cases)
        EXPECT_EQ(OsName(c.platform, c.major, c.minor), c.name) << c.platform << "." << c.major << "." << c.minor;
}

TEST(OsName, FailedQueryAndThisMachine)
{
    EXPECT_EQ(OsName(std::nullopt), "Unable to identify your version of Windows.");
    // This machine is no Windows platform: its name is empty, so the first report is "User Os : ".
    EXPECT_EQ(OsName(ThisMachineVersion()), "");
}

} // namespace
} // namespace quillon
