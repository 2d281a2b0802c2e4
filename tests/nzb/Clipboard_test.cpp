/*
 * Checks the clipboard of index lines, held in a vector of strings that the tests expect to end
 * with one empty entry, and its round trip through the clipboard file of a LocalStore. A line is
 * built from an index line and a group, added to the vector, counted, saved at shutdown and loaded
 * at start-up. In these tests only SaveClipboard and ClearClipboard change the file. Further tests
 * pin how a stored line parses into a list record and how a post date becomes an age in days.
 */
#include "nzb/Clipboard.h"

#include "base/LocalStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Index lines as the service sends them: a category line and one with its own group.
const std::string kCategoryLine = "501:Some Show S01E01:|734003200|x|1700000000|77001|2026/11/77001|poster1||1";
// This line carries its own group at its end, so ClipboardLine leaves it unchanged and parsing
// reads alt.binaries.own from it.
const std::string kOwnGroupLine = "502::Other Post:|1048576|x|1700003600|77002|2026/11/77002|poster2|:alt.binaries.own";
// This line has no group of its own, so it takes whichever group it is added with.
const std::string kThirdLine = "503:Third:|1024|x|1700007200|77003|2026/11/77003|poster3|";

// The dir member is declared before store because members are built in order and store reads
// dir.path().
struct ClipboardFixture : ::testing::Test {
    TempDir dir;
    LocalStore store { dir.path() };
    std::vector<std::string> lines;

    // Emptying first lets a test call this twice and still hold exactly three posts. The first and
    // third lines get their groups appended; the second keeps its own.
    void AddThree()
    {
        EmptyClipboard(lines);
        AddToClipboard(lines, ClipboardLine(kCategoryLine, "alt.binaries.tv"));
        AddToClipboard(lines, ClipboardLine(kOwnGroupLine, "alt.binaries.tv"));
        AddToClipboard(lines, ClipboardLine(kThirdLine, "alt.binaries.misc"));
    }
};

TEST_F(ClipboardFixture, ThreePostsSurviveARestart)
{
    AddThree();
    ASSERT_EQ(ClipboardCount(lines), 3u);
    // The trailing empty entry is kept after adds but is not counted as a post.
    EXPECT_EQ(lines.back(), "");
    ASSERT_TRUE(SaveClipboard(lines, store)); // shutdown
    // Each post is followed by CRLF, and the empty entry adds nothing to the file. The own-group
    // line is stored without a second group.
    EXPECT_EQ(ReadBytes(store.ClipboardFile()),
        kCategoryLine + ":alt.binaries.tv\r\n" + kOwnGroupLine + "\r\n" + kThirdLine + ":alt.binaries.misc\r\n");

    std::vector<std::string> nextRun;
    LoadClipboard(nextRun, store); // start-up
    EXPECT_EQ(ClipboardPosts(nextRun), ClipboardPosts(lines));
    EXPECT_EQ(nextRun.back(), "");
    // Nothing beside the clipboard file: it was written beside and renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The add made after loading is never saved, so the file still holds the three posts of the last
// save and the next load counts three, not four.
TEST_F(ClipboardFixture, AKilledRunKeepsTheClipboardOfTheLastSave)
{
    AddThree();
    ASSERT_TRUE(SaveClipboard(lines, store));
    const std::string saved = ReadBytes(store.ClipboardFile());

    std::vector<std::string> killedRun;
    LoadClipboard(killedRun, store);
    // AddToClipboard changes only the vector; the file stays as it was until SaveClipboard.
    AddToClipboard(killedRun, ClipboardLine(kThirdLine, "alt.binaries.more"));
    // The run ends here without reaching its save.
    EXPECT_EQ(ReadBytes(store.ClipboardFile()), saved);

    std::vector<std::string> nextRun;
    LoadClipboard(nextRun, store);
    EXPECT_EQ(ClipboardCount(nextRun), 3u);
}

TEST_F(ClipboardFixture, AnEmptySaveAndClearRemoveTheFile)
{
    AddThree();
    ASSERT_TRUE(SaveClipboard(lines, store));
    EmptyClipboard(lines);
    // Saving a clipboard with no posts deletes the file instead of writing an empty one, and still
    // reports success.
    EXPECT_TRUE(SaveClipboard(lines, store));
    EXPECT_FALSE(fs::exists(store.ClipboardFile()));
    EXPECT_TRUE(SaveClipboard(lines, store)); // nothing to remove is fine

    AddThree();
    ASSERT_TRUE(SaveClipboard(lines, store));
    // ClearClipboard does both steps at once: it resets the vector to its lone empty entry and
    // removes the file.
    ClearClipboard(lines, store);
    EXPECT_FALSE(fs::exists(store.ClipboardFile()));
    EXPECT_EQ(ClipboardCount(lines), 0u);
    EXPECT_EQ(lines, std::vector<std::string> { "" });
}

TEST_F(ClipboardFixture, LoadKeepsOnlyLinesWithABar)
{
    // The file mixes blank lines, a line without "|", and two posts, one of them with a group
    // appended.
    WriteBytes(store.ClipboardFile(), "\r\n" + kThirdLine + ":g\r\nno bar here\r\n\r\n" + kOwnGroupLine + "\r\n");
    // The stale content must be replaced by the load, not added to.
    lines = { "stale", "" };
    LoadClipboard(lines, store);
    // Only the two lines holding "|" survive, in file order, followed by the empty entry.
    EXPECT_EQ(lines, (std::vector<std::string> { kThirdLine + ":g", kOwnGroupLine, "" }));

    fs::remove(store.ClipboardFile());
    // With no file, loading leaves just the empty entry and does not create the file.
    LoadClipboard(lines, store);
    EXPECT_EQ(lines, std::vector<std::string> { "" });
    EXPECT_FALSE(fs::exists(store.ClipboardFile()));
}

TEST(ClipboardLine, AppendsTheGroupUnlessTheLineCarriesItsOwn)
{
    // A line without its own group gets ":" and the given group appended.
    EXPECT_EQ(ClipboardLine(kCategoryLine, "alt.binaries.tv"), kCategoryLine + ":alt.binaries.tv");
    EXPECT_EQ(ClipboardLine(kOwnGroupLine, "alt.binaries.tv"), kOwnGroupLine);

    // The group comes from the line itself even though alt.binaries.tv was offered.
    const auto own = ParseClipboardLine(ClipboardLine(kOwnGroupLine, "alt.binaries.tv"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->RemoteGroupName, "alt.binaries.own");
    EXPECT_EQ(own->title, "Other Post");
    EXPECT_EQ(own->RemoteId, "502");
    EXPECT_FALSE(own->hasNfo);

    const auto plain = ParseClipboardLine(ClipboardLine(kCategoryLine, "alt.binaries.tv"));
    ASSERT_TRUE(plain);
    // Raw keeps the whole stored line with its group. The bar fields after the title go to size,
    // date, post id, save path and poster in that order, and hasNfo is set here but not for the
    // own-group line.
    EXPECT_EQ(plain->Raw, kCategoryLine + ":alt.binaries.tv");
    EXPECT_EQ(plain->RemoteGroupName, "alt.binaries.tv");
    EXPECT_EQ(plain->sizeBytes, "734003200");
    EXPECT_EQ(plain->PostDate, "1700000000");
    EXPECT_EQ(plain->RemotePostId, "77001");
    EXPECT_EQ(plain->RemoteSavePath, "2026/11/77001");
    EXPECT_EQ(plain->PosterName, "poster1");
    EXPECT_TRUE(plain->hasNfo);

    // A title holding ":" shifts the parts; nothing is escaped.
    const auto shifted = ParseClipboardLine("7:Title: Part Two:|1|x|2|3|4|5|:grp");
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->title, "Title");
    EXPECT_EQ(shifted->details, " Part Two");
    EXPECT_EQ(shifted->RemoteGroupName, "grp");

    // A line needs at least three ":" parts. The first of these has no colon and the second has
    // only two parts.
    EXPECT_FALSE(ParseClipboardLine("no colon|here"));
    EXPECT_FALSE(ParseClipboardLine("only:two"));
}

TEST(ClipboardAgeText, RoundsHalfDaysToEvenAndPadsToThreeDigits)
{
    using namespace std::chrono;
    // The test expects the age to be the days from the post date to this server time, rounded to
    // whole days with halves going to the even day, then zero-padded to three digits after any
    // sign. For example, 36 hours back is 1.5 days and gives "002", and 60 hours back is 2.5 days
    // and also gives "002". A post 30 hours ahead is -1.25 days and gives "-001".
    const sys_seconds server = sys_days { 2026y / 12 / 12 } + 13h; // 13:00:00
    // Each case turns its offset into a post date written as Unix seconds, the form
    // ClipboardAgeText takes.
    const std::int64_t serverSeconds = server.time_since_epoch().count();
    struct Case {
        std::int64_t postSecondsBefore;
        const char* age;
    };
    const Case cases[] = {
        { 0, "000" }, { 12 * 3600, "000" }, // 0.5 day: half to even
        { 36 * 3600, "002" }, // 1.5 days
        { 60 * 3600, "002" }, // 2.5 days
        { 84 * 3600, "004" }, // 3.5 days
        { 13 * 3600, "001" }, // past the half
        { 42 * 24 * 3600, "042" }, { 1000 * 24 * 3600, "1000" },
        { 12 * 3600 + 1, "001" }, // 00:59:59: thirteen hour boundaries crossed
        { -30 * 3600, "-001" }, // dated after the service clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postSecondsBefore);
        EXPECT_EQ(ClipboardAgeText(std::to_string(serverSeconds - c.postSecondsBefore), server), c.age);
    }
}

} // namespace
} // namespace quillon
