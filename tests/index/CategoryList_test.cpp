/*
 * Tests the category list. MakeCategory and CleanCategoryName derive display names from remote
 * names. CategoryList parses a reply of bar-separated lines into rows and records, and colours a
 * row blue and bold when it is new since a snapshot. An update parse merges a later reply into the
 * existing rows, and the list keeps a grand total in Tag. Mouse presses, focus loss and clearing
 * the choice move the red and blue marks. The snapshot is written at shutdown, then read and
 * deleted at start-up.
 */
#include "base/LocalStore.h"
#include "index/CategoryList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(CategoryNames, DerivedNamesFollowTheReplacementOrder)
{
    struct Case {
        const char* remote;
        const char* proper;
        const char* local;
        const char* listName;
    };
    // "___" becomes a hyphen before "__" becomes a full stop, so "a____b" gives "a-" plus "_b",
    // which is "a-_b". LocalName shortens "alt.binaries." to "a.b.", while RemoteListName widens
    // "a.b." to "alt.binaries.". Both are case-sensitive.
    const Case cases[] = {
        { "alt__binaries__tv", "alt.binaries.tv", "a.b.tv", "alt.binaries.tv" },
        { "alt__binaries__hdtv___x264", "alt.binaries.hdtv-x264", "a.b.hdtv-x264", "alt.binaries.hdtv-x264" },
        { "a____b", "a-_b", "a-_b", "a-_b" }, // four underscores: hyphen, underscore
        { "a_____b", "a-.b", "a-.b", "a-.b" }, // five: hyphen, full stop
        { "alt.binaries.x", "alt.binaries.x", "a.b.x", "alt.binaries.x" },
        { "misc__a.b.stuff", "misc.a.b.stuff", "misc.a.b.stuff", "misc.alt.binaries.stuff" },
        { "Alt__Binaries__x", "Alt.Binaries.x", "Alt.Binaries.x", "Alt.Binaries.x" }, // case counts
    };
    for (const Case& c : cases) {
        const clsCats cat = MakeCategory(c.remote, "1", "7");
        EXPECT_EQ(cat.RemoteName, c.remote);
        EXPECT_EQ(cat.LocalNameProper, c.proper) << c.remote;
        EXPECT_EQ(cat.LocalName, c.local) << c.remote;
        EXPECT_EQ(cat.RemoteListName, c.listName) << c.remote;
    }
    // The "___" in "x___y__z" becomes "-" first, then "__" becomes "."; the string passed in is
    // rewritten as well as returned.
    std::string name = "x___y__z";
    EXPECT_EQ(CleanCategoryName(name), "x-y.z");
    EXPECT_EQ(name, "x-y.z"); // the value given is rewritten too
}

// Adds a first header line, then each given line with a CRLF after it.
std::string Reply(std::initializer_list<std::string> lines)
{
    std::string text = "header line\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

TEST(CategoryListFill, SnapshotIsASubstringTest)
{
    // A row is new only when the text "name<TAB>total" appears nowhere in the snapshot, so a
    // prefix of a stored line counts as present.
    const std::string snapshot = "a.b.one\t123\r\na.b.same\t50\r\n";
    struct Case {
        const char* total;
        bool blue;
    };
    // 12 occurs inside "a.b.one<TAB>123"; 124 does not.
    const Case cases[] = { { "123", false }, { "12", false }, { "124", true } };
    for (const Case& c : cases) {
        CategoryList list;
        list.Parse(Reply({ std::string("alt__binaries__one|") + c.total + "|x|x|x|11" }), false, snapshot);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.row(0).colour, c.blue ? RowColour::Blue : RowColour::Black) << c.total;
        EXPECT_EQ(list.row(0).bold, c.blue);
    }
}

TEST(CategoryListFill, NewSinceSnapshotIsBlueAndNoSnapshotMarksNothing)
{
    const std::string reply = Reply({ "alt__binaries__same|50|x|x|x|1", "alt__binaries__new|50|x|x|x|2" });
    CategoryList withSnapshot;
    withSnapshot.Parse(reply, false, "a.b.same\t50\r\n");
    EXPECT_EQ(withSnapshot.row(0).colour, RowColour::Black);
    EXPECT_EQ(withSnapshot.row(1).colour, RowColour::Blue);

    CategoryList withoutSnapshot;
    // An empty snapshot marks no row as new.
    withoutSnapshot.Parse(reply, false, "");
    EXPECT_EQ(withoutSnapshot.row(1).colour, RowColour::Black);
}

TEST(CategoryListFill, RowsRecordsAndGrandTotal)
{
    CategoryList list;
    // "short|1|2", "no bar here" and the empty line give no row, while a seventh field is ignored.
    // "abc" counts as 0, so the Tag is 10 + 0 + 32 = 42. FindByText ignores case.
    list.Parse(Reply({ "alt__binaries__a|10|x|x|x|5", "short|1|2", "no bar here", "", "b|abc|x|x|x|6",
                   "alt__binaries__c|32|x|x|x|7|extra" }),
        false, "");
    ASSERT_EQ(list.size(), 3u); // the line of three fields is skipped
    EXPECT_EQ(list.row(0).text, "a.b.a");
    EXPECT_EQ(list.row(0).totalText, "10");
    EXPECT_EQ(list.row(0).record->id, "5");
    EXPECT_EQ(list.row(1).totalText, "abc"); // kept as sent, counted as 0
    EXPECT_EQ(list.Tag(), "42");
    EXPECT_EQ(list.FindByText("A.B.C"), std::optional<std::size_t>(2));
    EXPECT_FALSE(list.FindByText("a.b.zz"));
}

TEST(CategoryListUpdate, NewAlwaysBlueChosenNeverBlueVanishedKeptUncounted)
{
    CategoryList list;
    list.Parse(Reply({ "alt__binaries__a|10|x|x|x|1", "alt__binaries__b|20|x|x|x|2", "alt__binaries__gone|5|x|x|x|3" }),
        false, "");
    list.Select(0);
    list.LostFocus(); // the chosen row turns red
    ASSERT_EQ(list.row(0).colour, RowColour::Red);

    // The true flag merges into the existing rows, matching them by text with case ignored. A
    // changed total turns a row blue, unless it is the chosen red row. New rows are added blue,
    // and rows missing from the reply stay but are not counted.
    list.Parse(Reply({ "alt__binaries__a|11|x|x|x|1", "alt__binaries__b|20.0|x|x|x|2", "alt__binaries__new|7|x|x|x|9",
                   "alt__binaries__B|21|x|x|x|2" }),
        true);
    EXPECT_EQ(list.row(0).colour, RowColour::Red); // total changed, still red
    EXPECT_EQ(list.row(0).totalText, "11");
    EXPECT_EQ(list.row(0).record->Total, "11");
    // "20.0" equals 20 in value: unchanged; the later line found by text ignoring case changes it.
    EXPECT_EQ(list.row(1).colour, RowColour::Blue);
    EXPECT_EQ(list.row(1).totalText, "21");
    EXPECT_EQ(list.row(1).record->RemoteName, "alt__binaries__b"); // names never change
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.row(3).text, "a.b.new");
    EXPECT_EQ(list.row(3).colour, RowColour::Blue);
    EXPECT_EQ(list.row(2).text, "a.b.gone"); // kept, not counted
    // The Tag adds each reply line's resulting row total, so the "b" row counts twice: 11 + 20 + 7
    // + 21 = 59.
    EXPECT_EQ(list.Tag(), std::to_string(11 + 20 + 7 + 21)); // each line adds its row's total
}

// Totals no count can be: the sum stays a whole number, never "inf" or "-nan".
TEST(CategoryListParse, TotalsBeyondAnyCountAreHeldToTheLargestCount)
{
    CategoryList list;
    list.Parse(
        Reply({ "alt__binaries__a|1e999|x|x|x|1", "alt__binaries__b|-1e999|x|x|x|2", "alt__binaries__c|5|x|x|x|3" }),
        false);
    EXPECT_EQ(list.Tag(), "5");
    // In update mode, the Tag sums only rows present in this reply: two totals held to
    // 999999999999999 sum to about 2e15, which is written in short form as "2e+15".
    list.Parse(Reply({ "alt__binaries__a|1e999|x|x|x|1", "alt__binaries__c|1e999|x|x|x|3" }), true);
    EXPECT_EQ(list.row(2).totalText, "999999999999999");
    EXPECT_EQ(list.Tag(), "2e+15"); // the rows in the reply
}

TEST(CategoryListMarks, PressClickAndFocusLoss)
{
    CategoryList list;
    // The snapshot holds none of the three rows, so all three start blue.
    list.Parse(Reply({ "a|1|x|x|x|1", "b|1|x|x|x|2", "c|1|x|x|x|3" }), false, "zz\t1\r\n");
    // All three are blue (snapshot does not hold them).
    list.Select(0);
    // Pressing the selected blue row turns it black; the other rows stay blue.
    list.MousePress(0); // pressed blue row turns black; the others stay blue
    EXPECT_EQ(list.row(0).colour, RowColour::Black);
    EXPECT_EQ(list.row(1).colour, RowColour::Blue);
    list.LostFocus();
    EXPECT_EQ(list.row(0).colour, RowColour::Red);
    EXPECT_TRUE(list.row(0).bold);
    // Pressing another row removes the red mark from the previous choice and turns the pressed
    // blue row black.
    list.MousePress(1); // removes the red mark; row 1 was blue and turns black
    EXPECT_EQ(list.row(0).colour, RowColour::Black);
    EXPECT_EQ(list.row(1).colour, RowColour::Black);
    EXPECT_EQ(list.row(2).colour, RowColour::Blue);
    // Clearing the choice turns the remaining blue row black and leaves nothing selected.
    list.ClearChoice();
    EXPECT_EQ(list.row(2).colour, RowColour::Black);
    EXPECT_FALSE(list.Selected());
}

TEST(CategorySnapshot, WrittenAtShutdownReadAndDeletedAtStartUp)
{
    test::TempDir dir;
    const LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    EXPECT_EQ(ReadCategorySnapshot(store), ""); // missing: nothing marked

    CategoryList list;
    list.Parse(Reply({ "alt__binaries__a|10|x|x|x|1", "b|abc|x|x|x|2" }), false, "");
    // Writes one "text<TAB>totalText" line per row, with a CRLF after each, and keeps "abc" as it
    // was sent.
    SaveCategorySnapshot(store, list);
    EXPECT_EQ(test::ReadBytes(store.LastIndexFile()), "a.b.a\t10\r\nb\tabc\r\n");

    // Reading returns the contents and deletes the file, so the next read returns "".
    EXPECT_EQ(ReadCategorySnapshot(store), "a.b.a\t10\r\nb\tabc\r\n");
    EXPECT_FALSE(std::filesystem::exists(store.LastIndexFile()));
    EXPECT_EQ(ReadCategorySnapshot(store), "");
}

} // namespace
} // namespace quillon
