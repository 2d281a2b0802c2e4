#include "base/Text.h"
#include "index/BaseIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string kBase = "4711#\r\n"
                          "[#]-\r\n"
                          "10:2 Fast:|1|x|1|a|b|c\r\n"
                          "[#]-\r\n"
                          "[A]-\r\n"
                          "11:Alpha:|1|x|1|a|b|c\r\n"
                          "12:Another:|1|x|1|a|b|c\r\n"
                          "[A]-\r\n"
                          "[C]-\r\n"
                          "13:Cat:|1|x|1|a|b|c\r\n";

TEST(BaseIndex, LatestIdentifier)
{
    EXPECT_EQ(LatestIdOf(kBase), "4711");
    EXPECT_EQ(LatestIdOf("4711#no line break"), "");
    EXPECT_EQ(LatestIdOf("no hash\r\n"), "");
    EXPECT_EQ(LatestIdOf(""), "");

    test::TempDir dir;
    test::WriteBytes(dir / "x.txt", kBase);
    EXPECT_EQ(GetLatestId(dir / "x.txt"), "4711");
    EXPECT_EQ(GetLatestId(dir / "missing.txt"), "");
}

TEST(BaseIndex, SectionsAndLetterPresence)
{
    EXPECT_EQ(LetterSection(kBase, 'A'), "11:Alpha:|1|x|1|a|b|c\r\n12:Another:|1|x|1|a|b|c\r\n");
    EXPECT_EQ(LetterSection(kBase, '#'), "10:2 Fast:|1|x|1|a|b|c\r\n");
    EXPECT_EQ(LetterSection(kBase, 'C'), "13:Cat:|1|x|1|a|b|c\r\n"); // to the end of the file
    EXPECT_EQ(LetterSection(kBase, 'B'), "");

    const LetterSet letters = BaseLetters(kBase + "title with [Z] inside\r\n");
    EXPECT_TRUE(letters[0]);
    EXPECT_TRUE(letters[1]);
    EXPECT_FALSE(letters[2]);
    EXPECT_TRUE(letters[3]);
    EXPECT_TRUE(letters[26]); // "[Z]" anywhere counts
}

TEST(BaseIndex, LetterRules)
{
    struct Case {
        const char* line;
        char letter;
        bool qualifies;
    };
    const Case cases[] = {
        { "1:2 Fast:|1", '#', true },
        { "1::2 Fast:|1:g", '#', false }, // the character after the first ":" is ":"
        { "1:Fast:|1", '#', false },
        { "5 no colon", '#', true }, // no ":": the first character is taken
        { "1:Alpha:|1", 'A', true },
        { "1:alpha:|1", 'A', true }, // a title belongs to its letter whatever its case
        { "1::alpha:|1:g", 'A', true },
        { "1:Zed:|1:alt.binaries.x", 'A', false }, // a small letter counts only where the title starts
        { "1:zed alpha:|1", 'A', false },
        { "1::Alpha:|1:g", 'A', true }, // ":Alpha" is in the line
        { "1:Zed:|1|x|y:Avatar", 'A', true },
        { "1:Zed:|1", 'A', false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineQualifies(c.line, c.letter), c.qualifies) << c.line << " " << c.letter;
}

// The service files titles that start with no digit and no capital letter ahead of every section;
// they count for their first letter.
TEST(BaseIndex, TitlesOutsideTheSectionsBelongToTheirLetter)
{
    const std::string unsorted = "31:the Alpha:|5|x|1|p|s|q\r\n32:zed:|6|x|1|p|s|q\r\n33:_odd:|7|x|1|p|s|q\r\n";
    const std::string base = "4711#\r\n" + unsorted + kBase.substr(7);
    EXPECT_EQ(UnsortedLines(base), unsorted);
    EXPECT_EQ(UnsortedLines(kBase), "");
    EXPECT_EQ(UnsortedLines("4711#\r\n1:x [A]-\r\n"), "1:x [A]-\r\n"); // a marker starts a line
    EXPECT_EQ(UnsortedLines("no line break"), "");
    EXPECT_EQ(QualifyingLines(UnsortedLines(base), 'T'), "31:the Alpha:|5|x|1|p|s|q\r\n");
    EXPECT_EQ(QualifyingLines(UnsortedLines(base), 'A'), ""); // "the Alpha" starts with "t"
    const LetterSet letters = BaseLetters(base);
    EXPECT_TRUE(letters[20]); // T
    EXPECT_TRUE(letters[26]); // Z
    EXPECT_FALSE(letters[2]);
}

TEST(BaseIndex, LetterDataWalksUpdatesOnceFromLastToFirst)
{
    const std::string section(LetterSection(kBase, 'A'));
    const std::string latest = "20:Apple:|5|x|1|p|s|q\r\n"
                               "12:Another:|1|x|1|a|b|c\r\n" // already in the section
                               "21:Banana:|6|x|1|p|s|q\r\n"
                               "22:Apple again:|5|x|1|p|s|q\r\n"; // same attributes as 20
    const std::string local = "23:Avocado:|7|x|1|p|s|q\r\n";
    const auto data = BuildLetterData(section, latest, local, 'A');
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, section + "23:Avocado:|7|x|1|p|s|q\r\n" + "22:Apple again:|5|x|1|p|s|q\r\n");

    // The update text and the local list meet without a line break between them.
    const auto joined = BuildLetterData("", "30:Zed:|1|x|1|p|s|q\r\n31:Ap", "ple:|2|x|1|p|s|q\r\n", 'A');
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, "31:Apple:|2|x|1|p|s|q\r\n");

    // A proper tail of a section line counts as present (the section is searched as text).
    const auto tail = BuildLetterData("911:Alpha:|1\r\n", "11:Alpha:|1\r\n5:Alpha:|2", 'A');
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, "911:Alpha:|1\r\n5:Alpha:|2\r\n");

    int pumps = 0;
    EXPECT_FALSE(BuildLetterData(
        section, latest, local, 'A', [&] { return ++pumps < 2; }, 2));
}

TEST(BaseIndex, CountTestCountsLineBreaks)
{
    std::string records;
    for (int i = 0; i < 5; ++i)
        records += std::to_string(i) + ":t:|1|x|1|p|s|q\r\n";
    EXPECT_EQ(CountCrLf(records), 5u);
    EXPECT_EQ(CountCrLf(records.substr(0, records.size() - 2)), 4u);
    EXPECT_EQ(CountCrLf("a\nb\r\r\n"), 1u);
}

} // namespace
} // namespace quillon
