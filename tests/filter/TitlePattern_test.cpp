/*
 * Tests the title-pattern path from a word bar to changed titles. A WordBar is built from a post
 * title with some words marked. BuildTitleRegex turns those marks into a regex in which each run
 * of marked words ends with a TAB. StripTitlePattern cuts the match out of every title in a
 * TitleRows list and queues each changed row on an admin queue. ApplyTitlePattern queues the
 * pattern first, then does the same cutting. FakeRows keeps its rows in a vector, so a test can
 * read them and shrink them while the events callback runs.
 */
#include "filter/TitlePattern.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon {
namespace {

// Builds the bar, then clicks each index once. A std::set gives ascending indices with no
// duplicates, so each listed word ends up marked; a second click on the same word would unmark it
// again.
WordBar BarWithMarks(std::string_view title, std::set<std::size_t> marked)
{
    WordBar bar;
    bar.BuildWordBar(title);
    for (std::size_t i : marked)
        bar.Click(i);
    return bar;
}

TEST(BuildTitleRegex, TableOfCases)
{
    // useRange is an in-out argument that BuildTitleRegex may change, so rangeAfter holds the
    // value it must have after the call.
    struct Case {
        const char* name;
        std::string title;
        std::set<std::size_t> marked;
        bool useRange;
        std::string expected;
        bool rangeAfter;
    };
    const std::string movie = "Movie 2010 DVDRip XviD";
    // Without range mode, neighbouring marked words form one run. A run that starts at word 0 gets
    // "^", and a run that ends at the last word gets "$"; any other run ends with "\s". Each run
    // is followed by a TAB, and each all-digit word becomes "\d{n}". In range mode, the first two
    // marked words are joined by ".+" and useRange is turned off. With fewer than two marks, the
    // normal pattern is built and useRange stays on. In "A   B C", marking words 0 to 3 gives
    // "A\s\s\sB\s", and a single replacement pass leaves "A\s\sB\s".
    const Case cases[] = {
        { "first two words", movie, { 0, 1 }, false, "^Movie\\s\\d{4}\\s\t", false },
        { "last word only", movie, { 3 }, false, "\\sXviD$\t", false },
        { "range of first and last", movie, { 0, 3 }, true, "Movie.+XviD\\s\t", false },
        { "range keeps digits as they stand", movie, { 1, 2 }, true, "2010.+DVDRip\\s\t", false },
        { "range uses the first two of three", movie, { 0, 1, 3 }, true, "Movie.+2010\\s\t", false },
        { "range with one marked falls back and stays on", movie, { 1 }, true, "\\d{4}\\s\t", true },
        { "range with nothing marked", movie, {}, true, "\t", true },
        { "nothing marked", movie, {}, false, "\t", false },
        { "a middle word", movie, { 2 }, false, "DVDRip\\s\t", false },
        { "two runs separated by TAB", movie, { 0, 2 }, false, "^Movie\\s\tDVDRip\\s\t", false },
        { "run ending at the last word", movie, { 2, 3 }, false, "DVDRip\\sXviD$\t", false },
        { "gap before the last word", movie, { 0, 3 }, false, "^Movie\\s\tXviD$\t", false },
        { "every word", movie, { 0, 1, 2, 3 }, false, "^Movie\\s\\d{4}\\sDVDRip\\sXviD$\t", false },
        { "single word bar", "Movie", { 0 }, false, "", false },
        { "single word bar in range mode", "Movie", { 0 }, true, "", true },
        { "double blank gives an empty word; \\s\\s collapses", "A  B C", { 0, 1, 2 }, false, "^A\\sB\\s\t", false },
        { "one pass only: three \\s become two", "A   B C", { 0, 1, 2, 3 }, false, "^A\\s\\sB\\s\t", false },
        { "S01E02", "Show S01E02 720p", { 1, 2 }, false, "S\\d{2}E\\d{2}\\s\\d{3}p$\t", false },
    };
    for (const Case& c : cases) {
        // Copied because BuildTitleRegex may rewrite the flag it is given.
        bool useRange = c.useRange;
        EXPECT_EQ(BuildTitleRegex(BarWithMarks(c.title, c.marked), useRange), c.expected) << c.name;
        EXPECT_EQ(useRange, c.rangeAfter) << c.name;
    }
    bool useRange = false;
    EXPECT_EQ(BuildTitleRegex(WordBar {}, useRange), "") << "empty bar";
}

// A main list of plain rows.
class FakeRows : public TitleRows {
public:
    struct Row {
        std::string title, id, group, postId;
    };
    std::vector<Row> rows;
    std::function<void()> onPump;

    // Every accessor uses at(), so an index past the shrunken vector throws instead of reading
    // stale memory.
    std::size_t Count() const override { return rows.size(); }
    std::string Title(std::size_t row) const override { return rows.at(row).title; }
    void SetTitle(std::size_t row, std::string_view title) override { rows.at(row).title = title; }
    std::string RemoteId(std::size_t row) const override { return rows.at(row).id; }
    std::string RemoteGroupName(std::size_t row) const override { return rows.at(row).group; }
    std::string RemotePostId(std::size_t row) const override { return rows.at(row).postId; }
};

// Rows are walked from last to first, and the callback runs once for each row, changed or not, so
// three rows give three pumps. Matching ignores letter case, which is why "movie 1999 xvid" loses
// its front. The cut title is trimmed, and rows whose title does not change (row 1) are neither
// rewritten nor queued.
TEST(StripTitlePattern, CutsTheMatchAndQueuesChangedRowsLastToFirst)
{
    FakeRows list;
    list.rows = { { "Movie 2010 DVDRip XviD", "11", "a.b", "p1" }, { "Other Film", "12", "a.b", "p2" },
        { "movie 1999 xvid", "13", "a.b", "p3" } };
    RecordingAdminQueue queue;
    int pumps = 0;
    StripTitlePattern("^Movie\\s\\d{4}\\s\t", list, queue, [&] { ++pumps; });
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(list.rows[0].title, "DVDRip XviD");
    EXPECT_EQ(list.rows[1].title, "Other Film");
    EXPECT_EQ(list.rows[2].title, "xvid"); // matched ignoring case
    // Queue infos take the form UpdateTitle:id|group|new title|postId. Row 2 comes first because
    // of the backward walk.
    EXPECT_EQ(queue.Infos(),
        (std::vector<std::string> { "UpdateTitle:13|a.b|xvid|p3", "UpdateTitle:11|a.b|DVDRip XviD|p1" }));
    for (const auto& row : queue.Rows())
        EXPECT_EQ(row.Status, "Waiting");
}

TEST(StripTitlePattern, TableOfTitleChanges)
{
    struct Case {
        const char* name;
        std::string pattern;
        std::string title;
        std::string expected; // "" = unchanged and not queued
    };
    // Cases this table checks: a pattern with two TAB-ended runs changes nothing. Only the last
    // match is used, but every case-sensitive copy of its text is removed. For "x1 A x1 B X1 x1"
    // with "x\d", the last match is "x1"; removing each "x1" gives " A  B X1 ", and trimming gives
    // "A  B X1", with the inner double blank kept. An invalid regex changes nothing, and a match
    // covering the whole title empties it and still queues it.
    const Case cases[] = {
        { "two TABs change nothing", "^Movie\\s\tXviD$\t", "Movie XviD", "" },
        { "two TABs even when one half alone would match", "Movie\t\t", "Movie XviD", "" },
        { "no match is not queued", "\\sDivX$\t", "Movie XviD", "" },
        { "last match is the one cut", "\\d{4}\t", "Show 2010 Part 2011", "Show 2010 Part" },
        { "every exact occurrence of the match is cut", "x\\d\t", "x1 A x1 B X1 x1", "A  B X1" },
        { "occurrences with other letter case stay", "\\sxvid$\t", "XviD Movie XviD", "XviD Movie" },
        { "blanks trimmed at both ends", "^Movie\\s\t", "Movie  Title ", "Title" },
        { "pattern without TAB works as well", "\\sXviD$", "Movie XviD", "Movie" },
        { "invalid pattern changes nothing", "(\t", "Movie (XviD", "" },
        { "a match that is the whole title empties it", "^.*$\t", "Movie", "" },
    };
    for (const Case& c : cases) {
        FakeRows list;
        list.rows = { { c.title, "1", "g", "p" } };
        RecordingAdminQueue queue;
        StripTitlePattern(c.pattern, list, queue, {});
        // The "empties" case also expects "", yet it is changed and queued, so the case name tells
        // it apart from the unchanged cases.
        if (c.expected.empty() && std::string_view(c.name).find("empties") == std::string_view::npos) {
            EXPECT_EQ(list.rows[0].title, c.title) << c.name;
            EXPECT_TRUE(queue.Rows().empty()) << c.name;
        } else {
            EXPECT_EQ(list.rows[0].title, c.expected) << c.name;
            EXPECT_EQ(queue.Infos(), std::vector<std::string> { "UpdateTitle:1|g|" + c.expected + "|p" }) << c.name;
        }
    }
}

// The callback shrinks the list to one row right after row 2 is handled. Row 1 is then past
// Count() and is skipped, while row 0 is still cut and queued.
TEST(StripTitlePattern, RowsRemovedWhileEventsRunAreSkipped)
{
    FakeRows list;
    list.rows = { { "A XviD", "1", "g", "p1" }, { "B XviD", "2", "g", "p2" }, { "C XviD", "3", "g", "p3" } };
    RecordingAdminQueue queue;
    bool removed = false;
    // While the last row is handled, another event empties the list down to one row.
    StripTitlePattern("\\sXviD$\t", list, queue, [&] {
        // This fires only once, and only after row 2's title has already become "C", so row 2's
        // update is queued before the shrink.
        if (!removed && list.rows.size() == 3 && list.rows[2].title == "C")
            list.rows.resize(1), removed = true;
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(list.rows[0].title, "A");
    EXPECT_EQ(queue.Infos(), (std::vector<std::string> { "UpdateTitle:3|g|C|p3", "UpdateTitle:1|g|A|p1" }));
}

// The first call is in range mode. Its pattern asks for a blank after "XviD", and the title ends
// at "XviD", so only UpdateRegex is queued. It also turns useRange off, so the second call, with
// words 0 and 1 marked, builds an anchored normal pattern that does match.
TEST(ApplyTitlePattern, QueuesThePatternThenTheTitles)
{
    FakeRows list;
    list.rows = { { "Movie 2010 DVDRip XviD", "7", "alt.x", "99" } };
    RecordingAdminQueue queue;
    bool useRange = true;
    const std::string pattern
        = ApplyTitlePattern(BarWithMarks("Movie 2010 DVDRip XviD", { 0, 3 }), useRange, list, queue, {});
    EXPECT_EQ(pattern, "Movie.+XviD\\s\t");
    EXPECT_FALSE(useRange);
    // The range pattern wants a blank after the last word, so this title is left alone.
    EXPECT_EQ(queue.Infos(), std::vector<std::string> { "UpdateRegex:Movie.+XviD\\s\t" });

    list.rows = { { "Movie 2010 DVDRip XviD", "7", "alt.x", "99" } };
    RecordingAdminQueue second;
    ApplyTitlePattern(BarWithMarks("Movie 2010 DVDRip XviD", { 0, 1 }), useRange, list, second, {});
    EXPECT_EQ(second.Infos(),
        (std::vector<std::string> { "UpdateRegex:^Movie\\s\\d{4}\\s\t", "UpdateTitle:7|alt.x|DVDRip XviD|99" }));
}

// JoinPayload puts '|' between fields only, with no bar at either end, and empty fields keep their
// places. QueueInfo writes the action name, then ':', then the payload, even when the payload is
// empty.
TEST(AdminQueuePayload, JoinedByBarsWithoutEnds)
{
    EXPECT_EQ(JoinPayload({ "1", "", "t", "p" }), "1||t|p");
    EXPECT_EQ(JoinPayload({ "only" }), "only");
    EXPECT_EQ(JoinPayload({ "", "" }), "|");
    EXPECT_EQ(QueueInfo("UpdateRegex", ""), "UpdateRegex:");
}

} // namespace
} // namespace quillon
