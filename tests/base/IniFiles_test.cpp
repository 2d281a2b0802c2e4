/*
 * Checks reading and writing settings in an INI-style profile text. The pure functions
 * ReadSettingFromText and WriteSettingToText are covered, as are the file-level ReadSetting and
 * WriteSetting built over them, the typed wrappers for single keys, and EstablishSettingsFile.
 * Parameterised cases pin down the lookup rules: section and key ignore case, blanks are trimmed,
 * quotes removed and the first match wins. Other tests check that writes keep every unrelated
 * line, that reads never create the file, and that an oversized file is neither read nor
 * rewritten.
 */
#include "base/IniFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// One ReadSettingFromText case. name becomes the test's suffix through the lambda in the
// instantiation, so it must be usable as an identifier.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

class ReadSettingTest : public ::testing::TestWithParam<ReadCase> { };

TEST_P(ReadSettingTest, ReadsAsProfileFilesDo)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadSettingFromText(c.text, c.section, c.key), c.expected);
}

// The cases cover CRLF and bare LF line ends, an empty value and an empty file. A key that is
// missing, or found only in another section, reads as empty text, and with a key given twice the
// first wins.
INSTANTIATE_TEST_SUITE_P(Cases, ReadSettingTest,
    ::testing::Values(ReadCase { "plain", "[APPLICATION]\r\nEnableAdds=1\r\n", "APPLICATION", "EnableAdds", "1" },
        ReadCase {
            "section_and_key_ignore_case", "[application]\r\nenableadds=0\r\n", "APPLICATION", "EnableAdds", "0" },
        ReadCase { "blanks_around_trimmed", "[APPLICATION]\r\n  NzbExternal =  /usr/bin/x  \r\n", "APPLICATION",
            "NzbExternal", "/usr/bin/x" },
        ReadCase { "quotes_removed", "[APPLICATION]\r\nNzbExternal=\"/opt/my app\"\r\n", "APPLICATION", "NzbExternal",
            "/opt/my app" },
        ReadCase { "missing_key", "[APPLICATION]\r\nEnableAdds=1\r\n", "APPLICATION", "TFilterState", "" },
        ReadCase { "key_in_other_section", "[OTHER]\r\nTFilterState=1\r\n[APPLICATION]\r\n", "APPLICATION",
            "TFilterState", "" },
        ReadCase { "first_of_two", "[APPLICATION]\r\nA=1\r\nA=2\r\n", "APPLICATION", "A", "1" },
        ReadCase { "lf_only_lines", "[APPLICATION]\nA=x\n", "APPLICATION", "A", "x" },
        ReadCase { "empty_value", "[APPLICATION]\r\nA=\r\n", "APPLICATION", "A", "" },
        ReadCase { "empty_file", "", "APPLICATION", "A", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSetting, LongValueIsCutTo254Characters)
{
    const std::string value(300, 'v');
    // 300 characters in, 254 out: a fixed cap on the returned value's length.
    EXPECT_EQ(ReadSettingFromText("[APPLICATION]\r\nK=" + value + "\r\n", "APPLICATION", "K"), value.substr(0, 254));
}

TEST(WriteSetting, KeepsEveryOtherLineAndSection)
{
    const std::string before = "; settings\r\n[OTHER]\r\nX=1\r\n\r\n[Application]\r\nEnableAdds=1\r\ncVersion=3\r\n\r\n"
                               "[LAST]\r\nY=2\r\n";
    // Replacing a key keeps its place but writes the key in the caller's casing, enableadds, while
    // the header keeps the file's [Application].
    EXPECT_EQ(WriteSettingToText(before, "APPLICATION", "enableadds", "0"),
        "; settings\r\n[OTHER]\r\nX=1\r\n\r\n[Application]\r\nenableadds=0\r\ncVersion=3\r\n\r\n[LAST]\r\nY=2\r\n");
    // A new key goes after the section's last key line and before the blank line that ends the
    // section, not at the end of the file.
    EXPECT_EQ(WriteSettingToText(before, "APPLICATION", "TFilterState", "1"),
        "; settings\r\n[OTHER]\r\nX=1\r\n\r\n[Application]\r\nEnableAdds=1\r\ncVersion=3\r\nTFilterState=1\r\n"
        "\r\n[LAST]\r\nY=2\r\n");
    // With no such section, one is appended; the last line lacks CRLF, so one is added before the
    // new header.
    EXPECT_EQ(
        WriteSettingToText("[OTHER]\r\nX=1", "APPLICATION", "A", "b"), "[OTHER]\r\nX=1\r\n[APPLICATION]\r\nA=b\r\n");
}

TEST(WriteSetting, CreatesAMissingFileAndReadsBack)
{
    TempDir dir;
    const auto ini = dir / "Control.ini";
    EXPECT_EQ(ReadSetting("APPLICATION", "NzbExternal", ini), "");
    EXPECT_FALSE(std::filesystem::exists(ini)) << "reading a setting never creates the file";
    ASSERT_TRUE(WriteSetting("APPLICATION", "NzbExternal", "/usr/bin/nzbget", ini));
    // A new file gets CRLF line ends and the section header in the caller's casing.
    EXPECT_EQ(ReadBytes(ini), "[APPLICATION]\r\nNzbExternal=/usr/bin/nzbget\r\n");
    // The wrapper reads the same key back.
    EXPECT_EQ(ReadNzbExternal(ini), "/usr/bin/nzbget");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Settings, AFileTooLargeToBeOursIsNeitherReadNorRewritten)
{
    TempDir dir;
    const auto ini = dir / "Control.ini";
    // 2u << 20 newlines make the file just over 2 MiB. The key on the second line is still not
    // found, so the size check comes before any parsing.
    const std::string huge = "[APPLICATION]\r\nServiceHost=elsewhere\r\n" + std::string(2u << 20, '\n');
    WriteBytes(ini, huge);
    EXPECT_EQ(ReadSetting("APPLICATION", "ServiceHost", ini), "");
    EXPECT_FALSE(WriteSetting("APPLICATION", "TFilterState", "1", ini));
    // The write fails and the bytes are unchanged. Comparing with == keeps gtest from printing
    // both 2 MiB strings on failure.
    EXPECT_TRUE(ReadBytes(ini) == huge);

    // A thousand trailing newlines stay under the limit, so overall size, not blank lines,
    // decides.
    WriteBytes(ini, "[APPLICATION]\r\nServiceHost=here\r\n" + std::string(1000, '\n'));
    EXPECT_EQ(ReadSetting("APPLICATION", "ServiceHost", ini), "here");
}

struct FlagCase {
    const char* stored;
    bool filterChecked;
    bool addsOn;
};

TEST(SettingWrappers, NumericReadingOfFlags)
{
    // Flags are read as numbers. TFilterState is on only above zero, so "-1" is off; EnableAdds is
    // on for any non-zero value, so "-1" is on. Text and empty read as 0, and a leading blank is
    // skipped.
    const FlagCase cases[] = {
        { "1", true, true },
        { "0", false, false },
        { "2", true, true },
        { "-1", false, true },
        { "abc", false, false },
        { "", false, false },
        { " 1", true, true },
    };
    TempDir dir;
    const auto ini = dir / "Control.ini";
    for (const FlagCase& c : cases) {
        WriteBytes(
            ini, std::string("[APPLICATION]\r\nTFilterState=") + c.stored + "\r\nEnableAdds=" + c.stored + "\r\n");
        EXPECT_EQ(TFilterStateChecked(ini), c.filterChecked) << "TFilterState=" << c.stored;
        EXPECT_EQ(ReadEnableAdds(ini), c.addsOn) << "EnableAdds=" << c.stored;
    }
}

TEST(EstablishSettingsFile, CreatesOnceWithTheProgramsFirstKey)
{
    TempDir dir;
    const auto ini = dir / "Control.ini";
    // With no file present, one is created holding just the given key under APPLICATION.
    EstablishSettingsFile(ini, "EnableAdds", "1");
    EXPECT_EQ(ReadBytes(ini), "[APPLICATION]\r\nEnableAdds=1\r\n");

    // A file the loader made first stays as it is: no EnableAdds, so the adverts are off.
    TempDir loaderDir;
    const auto loaderIni = loaderDir / "Control.ini";
    EstablishSettingsFile(loaderIni, "cVersion", "1");
    // The file already exists, so nothing is added: EnableAdds stays missing and reads as false.
    EstablishSettingsFile(loaderIni, "EnableAdds", "1");
    EXPECT_EQ(ReadBytes(loaderIni), "[APPLICATION]\r\ncVersion=1\r\n");
    EXPECT_FALSE(ReadEnableAdds(loaderIni));
}

} // namespace
} // namespace quillon
