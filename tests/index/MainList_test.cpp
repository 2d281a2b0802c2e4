#include "index/Fill.h"
#include "index/ListActions.h"
#include "index/MainList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <strings.h>
#include <tuple>

namespace quillon {
namespace {

std::string Line(const std::string& id, const std::string& title, const std::string& size, long long date,
    const std::string& poster, bool nfo = false)
{
    return id + ":" + title + ":|" + size + "|x|" + std::to_string(date) + "|p" + id + "|/s/" + id + "|" + poster
        + (nfo ? "||1" : "|") + "\r\n";
}

FilledRows MustFill(const std::string& data, const PosterList& posters = {}, FillOptions options = {})
{
    std::optional<FilledRows> rows = FillRows(SharedText(data), "alt__binaries__cat", posters, options);
    EXPECT_TRUE(rows);
    return rows ? std::move(*rows) : FilledRows {};
}

std::vector<std::string> Column(const MainList& list, FilesColumn column)
{
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < list.RowCount(); ++row)
        texts.push_back(list.CellText(row, column));
    return texts;
}

TEST(Fill, RowsRecordsAndCells)
{
    const long long server = 1'700'000'000;
    const std::string data = Line("1", "First", "1536", server - 60 * 3600, "bob", true) + "\r\n[A]-\r\n"
        + "broken:line\r\n" + "2::Second:|1048576|x|" + std::to_string(server) + "|p2|/s/2|eve|:alt.binaries.other\r\n";
    MainList list;
    list.SetServerSeconds(server);
    list.Replace(MustFill(data));
    ASSERT_EQ(list.RowCount(), 2u);
    EXPECT_EQ(list.Title(0), "First");
    EXPECT_EQ(Column(list, FilesColumn::Size), (std::vector<std::string> { "1.50 KB", "1.00 MB" }));
    EXPECT_EQ(Column(list, FilesColumn::Age), (std::vector<std::string> { "002", "000" }));
    EXPECT_EQ(Column(list, FilesColumn::Nfo), (std::vector<std::string> { " ", " " }));
    EXPECT_TRUE(list.Record(0).hasNfo);
    EXPECT_FALSE(list.Record(1).hasNfo);

    const clsNzbListItems first = list.Item(0);
    EXPECT_EQ(first.RemoteGroupName, "alt__binaries__cat");
    EXPECT_EQ(first.PosterName, "bob");
    EXPECT_EQ(first.RemotePostId, "p1");
    EXPECT_EQ(first.RemoteSavePath, "/s/1");
    EXPECT_EQ(first.Raw + "\r\n", Line("1", "First", "1536", server - 60 * 3600, "bob", true));
    EXPECT_EQ(list.Item(1).RemoteGroupName, "alt.binaries.other");
}

TEST(Fill, PosterListAndFilters)
{
    const std::string data = Line("1", "Keep", "1", 1, "Bob") + Line("2", "Spam here", "1", 1, "Ann")
        + Line("3", "Keep too", "1", 1, "bob") + Line("4", "More", "1", 1, "Bob") + Line("5", "Last", "1", 1, "Cy");
    PosterList posters;
    FillOptions options;
    options.titleFilter = [](std::string_view title) { return title.find("Spam") != std::string_view::npos; };
    FilledRows rows = MustFill(data, posters, options);
    EXPECT_EQ(rows.records.size(), 4u);
    // A title filtered out adds nothing to the poster list.
    EXPECT_EQ(rows.newPosters, (std::vector<std::string> { "Bob", "bob", "Cy" }));
    posters.ApplyFill(rows.newPosters, false);
    EXPECT_EQ(posters.Entries(), (std::vector<std::string> { " Filter By Poster", "Bob", "bob", "Cy" }));
    EXPECT_EQ(posters.Text(), " Filter By Poster");
    EXPECT_EQ(posters.TagText(), "Bob\r\nbob\r\nCy\r\n");

    // Names already in the Tag are not offered again; with no poster chosen the entries go.
    FilledRows again = MustFill(data + Line("6", "New", "1", 1, "Dee"), posters);
    EXPECT_EQ(again.newPosters, (std::vector<std::string> { "Ann", "Dee" }));
    posters.ApplyFill(again.newPosters, false);
    EXPECT_EQ(posters.Entries(), (std::vector<std::string> { " Filter By Poster", "Ann", "Dee" }));

    // The poster filter compares names ignoring letter case.
    FillOptions byPoster;
    byPoster.posterFilter = "BOB";
    FilledRows bobs = MustFill(data, posters, byPoster);
    EXPECT_EQ(bobs.records.size(), 3u);
    posters.SetText("BOB");
    posters.ApplyFill(bobs.newPosters, true);
    // A chosen poster: the entries stay and no caption is added; Bob and bob are in the Tag.
    EXPECT_EQ(posters.Entries(), (std::vector<std::string> { " Filter By Poster", "Ann", "Dee" }));
    EXPECT_EQ(posters.Text(), "BOB");

    // A search's fill after the poster filter: the caption once, in front.
    posters.ApplyFill({ "Eve" }, false);
    EXPECT_EQ(posters.Entries(), (std::vector<std::string> { " Filter By Poster", "Ann", "Dee", "Eve" }));
    EXPECT_EQ(posters.Text(), " Filter By Poster");
}

TEST(Fill, LettersOfTheDataAndStopping)
{
    const std::string data = Line("1", "apple", "1", 1, "a") + Line("2", "Banana", "1", 1, "a")
        + "3::7 Days:|1|x|1|p|s|q|:Group\r\n" + "junk:Zed\r\n";
    const FilledRows rows = MustFill(data);
    LetterSet expected {};
    expected[1] = true; // A ("apple": a title belongs to its letter whatever its case)
    expected[2] = true; // B
    expected[7] = true; // G (":Group")
    expected[26] = true; // Z (a line that is not a record still counts)
    expected[0] = true; // "::7" holds ":7"
    EXPECT_EQ(rows.dataLetters, expected);

    // A fill told to stop gives nothing.
    FillOptions stopping;
    stopping.pumpEvery = 2;
    int pumps = 0;
    stopping.pump = [&pumps] { return ++pumps < 2; };
    EXPECT_FALSE(FillRows(SharedText(data), "c", PosterList {}, stopping));
    EXPECT_EQ(pumps, 2);
}

TEST(Sorting, SizeSortsByByteCountAndClicksToggle)
{
    const std::string data = Line("1", "a", "2097152", 1, "p") + Line("2", "b", "10737418240", 1, "p")
        + Line("3", "c", "1000", 1, "p") + Line("4", "d", "1536", 1, "p") + Line("5", "e", "2097152", 1, "p");
    MainList list;
    list.Replace(MustFill(data));
    std::array<std::string, kFilesColumns> icons = list.ColumnClick(FilesColumn::Size);
    EXPECT_EQ(icons, (std::array<std::string, kFilesColumns> { "no", "up", "no", "no" }));
    EXPECT_EQ(Column(list, FilesColumn::Size),
        (std::vector<std::string> { "1000 Bytes", "1.50 KB", "2.00 MB", "2.00 MB", "10.00 GB" }));
    EXPECT_EQ(Column(list, FilesColumn::Name), (std::vector<std::string> { "c", "d", "a", "e", "b" }));

    icons = list.ColumnClick(FilesColumn::Size);
    EXPECT_EQ(icons[1], "down");
    // Descending; the two equal sizes keep their order (stable).
    EXPECT_EQ(Column(list, FilesColumn::Name), (std::vector<std::string> { "b", "a", "e", "d", "c" }));

    // The list keeps itself sorted: a new fill comes in the same order.
    list.Replace(MustFill(data));
    EXPECT_EQ(Column(list, FilesColumn::Name), (std::vector<std::string> { "b", "a", "e", "d", "c" }));
    EXPECT_EQ(list.ColumnClick(FilesColumn::Age)[2], "up"); // another column starts ascending
}

TEST(Sorting, TitlesIgnoreLetterCaseAndMatchAFullComparison)
{
    std::mt19937 random(11);
    const std::string pieces[] = { "The.Show.", "the.show.", "S01E0", "A", "a", "_", "Zed", "[01/50] - ", "é" };
    std::string data;
    std::vector<std::string> titles;
    for (int i = 0; i < 3000; ++i) {
        std::string title;
        const int parts = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < parts; ++k)
            title += pieces[random() % std::size(pieces)];
        titles.push_back(title);
        data += Line(std::to_string(i), title, "1", 1, "p");
    }
    MainList list;
    list.Replace(MustFill(data));
    auto byTitle = [&](bool ascending) {
        std::vector<std::size_t> order(titles.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const std::string& x = titles[a];
            const std::string& y = titles[b];
            int c = strncasecmp(x.c_str(), y.c_str(), std::min(x.size(), y.size()));
            if (c == 0)
                c = x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
            return ascending ? c < 0 : c > 0;
        });
        return order;
    };
    // The list starts on column 1, ascending: the first click on "Nzb Name" reverses that.
    list.ColumnClick(FilesColumn::Name);
    EXPECT_FALSE(list.Ascending());
    std::vector<std::size_t> expected = byTitle(false);
    for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(list.Item(row).RemoteId, std::to_string(expected[row])) << row;

    list.ColumnClick(FilesColumn::Name); // equal titles stay in fill order both ways
    expected = byTitle(true);
    for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(list.Item(row).RemoteId, std::to_string(expected[row])) << row;
}

// Each column in its own order, whatever its texts look like: sizes that are no number, negative
// (shown as 0) or too large to read; ages past 999 days, in the future or no date; the NFO flag.
TEST(Sorting, SizeAgeAndNfoSortByTheirValues)
{
    const long long server = 1'700'002'800;
    const long long day = 24 * 3600;
    const std::string data = Line("1", "a", "1e999", server - 1013 * day, "p", true)
        + Line("2", "b", "1023.7", server - 100 * day, "p") + Line("3", "c", "-5", server + 50 * day, "p", true)
        + Line("4", "d", "1024", server - 103 * day, "p") + Line("5", "e", "size?", server - 9 * day, "p")
        + "6:f:|0|x|no date|p6|/s/6|p|\r\n";
    MainList list;
    list.SetServerSeconds(server);
    list.Replace(MustFill(data));
    // Ties keep the order the rows had before the click.
    const struct {
        FilesColumn column;
        std::vector<std::string> ascending, descending;
    } cases[] = {
        { FilesColumn::Size, { "c", "e", "f", "b", "d", "a" }, { "a", "d", "b", "c", "e", "f" } }, // -5 is 0
        { FilesColumn::Age, { "c", "f", "e", "b", "d", "a" }, { "a", "d", "b", "e", "c", "f" } },
        { FilesColumn::Nfo, { "b", "d", "e", "f", "a", "c" }, { "a", "c", "b", "d", "e", "f" } },
    };
    for (const auto& test : cases) {
        do // back to the fill order, which is the titles' order
            list.ColumnClick(FilesColumn::Name);
        while (!list.Ascending());
        list.ColumnClick(test.column);
        EXPECT_EQ(Column(list, FilesColumn::Name), test.ascending) << static_cast<int>(test.column);
        list.ColumnClick(test.column);
        EXPECT_EQ(Column(list, FilesColumn::Name), test.descending) << static_cast<int>(test.column);
    }
    list.ColumnClick(FilesColumn::Age);
    EXPECT_EQ(list.CellText(list.RowCount() - 1, FilesColumn::Age), "1013");
}

TEST(Sorting, AgeAndEditedTitles)
{
    const long long server = 1'700'002'800;
    const std::string data = Line("1", "x", "1", server - 30 * 24 * 3600, "p") + Line("2", "y", "1", server, "p")
        + Line("3", "z", "1", server - 1200LL * 24 * 3600, "p");
    MainList list;
    list.SetServerSeconds(server);
    list.Replace(MustFill(data));
    list.ColumnClick(FilesColumn::Age);
    EXPECT_EQ(Column(list, FilesColumn::Age), (std::vector<std::string> { "000", "030", "1200" }));

    list.ColumnClick(FilesColumn::Name); // another column: ascending
    list.SetTitle(0, "Zulu"); // row 0 was "x"
    EXPECT_EQ(Column(list, FilesColumn::Name), (std::vector<std::string> { "y", "z", "Zulu" }));
}

// Ages of many rows, both directions, after an earlier sort: the order a stable sort of the days
// gives, ties in the order the rows had before the click.
TEST(Sorting, AgeMatchesAStableSortOfItsDaysBothWays)
{
    const long long server = 1'700'002'800;
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 3000; ++i) {
        const long long daysBack = static_cast<long long>(random() % 1300);
        data += Line(std::to_string(i), "t" + std::to_string(random() % 50), "1",
            server - daysBack * 24 * 3600 - static_cast<long long>(random() % 86400), "p");
    }
    data += "9999:invalid:|1|x|no date|p|/s|p|\r\n";
    MainList list;
    list.SetServerSeconds(server);
    list.Replace(MustFill(data));
    list.ColumnClick(FilesColumn::Name);
    for (const bool ascending : { true, false }) {
        std::vector<std::pair<std::string, std::string>> before; // age text, RemoteId
        for (std::size_t row = 0; row < list.RowCount(); ++row)
            before.emplace_back(list.CellText(row, FilesColumn::Age), list.Item(row).RemoteId);
        auto days = [](const std::string& age) { return std::stoll(age); };
        std::stable_sort(before.begin(), before.end(), [&](const auto& a, const auto& b) {
            return ascending ? days(a.first) < days(b.first) : days(a.first) > days(b.first);
        });
        const auto icons = list.ColumnClick(FilesColumn::Age);
        ASSERT_EQ(icons[2], ascending ? "up" : "down");
        ASSERT_EQ(list.RowCount(), before.size());
        for (std::size_t row = 0; row < list.RowCount(); ++row) {
            ASSERT_EQ(list.CellText(row, FilesColumn::Age), before[row].first) << row;
            ASSERT_EQ(list.Item(row).RemoteId, before[row].second) << row;
        }
    }
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

// 70,000 rows: enough for the sort to let events run, with a title prefix of more than 40 bytes
// shared by half the rows, so long runs of ties are refined past the copied prefix.
std::string ManyRows()
{
    std::mt19937 random(5);
    std::string data;
    for (int i = 0; i < 70'000; ++i) {
        std::string title = random() % 2 ? "Shared.Prefix.Of.Many.Posts.Beyond.Forty.Bytes." : "";
        title += "abcXYZ."[random() % 7];
        title += std::to_string(random() % 500);
        const std::string size = std::to_string(random() % 5'000'000'000ULL);
        const long long date = 1'601'000'000 + static_cast<long long>(random() % 100'000'000); // to 1157 days
        data += Line(std::to_string(i), title, size, date, "p", random() % 3 == 0);
    }
    return data;
}

// The value a column sorts by: titles ignoring letter case, sizes by bytes, ages by days.
struct SortValue {
    std::string text;
    double number = 0;
    bool operator<(const SortValue& other) const
    {
        return text != other.text ? text < other.text : number < other.number;
    }
};

SortValue SortValueOf(const MainList& list, std::size_t row, FilesColumn column)
{
    switch (column) {
    case FilesColumn::Size:
        return { {}, list.Record(row).size };
    case FilesColumn::Age:
        return { {}, static_cast<double>(std::stoll(list.CellText(row, column))) };
    case FilesColumn::Nfo:
        return { {}, list.Record(row).hasNfo ? 1.0 : 0.0 };
    case FilesColumn::Name:
        break;
    }
    return { Lower(list.CellText(row, column)), 0 };
}

TEST(Sorting, LargeListsMatchAStableSortOfTheirValuesWhileLettingEventsRun)
{
    MainList list;
    list.SetServerSeconds(1'701'000'000);
    list.Replace(MustFill(ManyRows()));
    int pumps = 0;
    list.pumpEvents = [&pumps] { ++pumps; };
    for (const FilesColumn column : { FilesColumn::Name, FilesColumn::Size, FilesColumn::Age, FilesColumn::Nfo }) {
        for (int click = 0; click < 2; ++click) {
            std::vector<std::pair<SortValue, std::string>> before; // sort value, RemoteId
            for (std::size_t row = 0; row < list.RowCount(); ++row)
                before.emplace_back(SortValueOf(list, row, column), list.Item(row).RemoteId);
            list.ColumnClick(column);
            const bool ascending = list.Ascending();
            std::stable_sort(before.begin(), before.end(),
                [&](const auto& a, const auto& b) { return ascending ? a.first < b.first : b.first < a.first; });
            const int pumpsBefore = pumps;
            for (std::size_t row = 0; row < list.RowCount(); ++row)
                ASSERT_EQ(list.Item(row).RemoteId, before[row].second)
                    << "column " << static_cast<int>(column) << " click " << click << " row " << row;
            EXPECT_EQ(pumps, pumpsBefore);
        }
    }
    EXPECT_GT(pumps, 6);
}

TEST(Sorting, ANewerChangeWhileEventsRunSupersedesTheSort)
{
    const std::string few = Line("1", "b", "1", 1, "p") + Line("2", "a", "1", 1, "p");
    {
        // A new fill arrives during a name sort: the list shows the new rows, sorted, and the
        // older sort leaves them alone.
        MainList list;
        list.Replace(MustFill(ManyRows()));
        bool replaced = false;
        list.pumpEvents = [&] {
            if (!replaced) {
                replaced = true;
                list.Replace(MustFill(few));
            }
        };
        list.ColumnClick(FilesColumn::Name);
        EXPECT_TRUE(replaced);
        ASSERT_EQ(list.RowCount(), 2u);
        EXPECT_EQ(Column(list, FilesColumn::Name), (std::vector<std::string> { "b", "a" })); // descending
    }
    {
        // A second click during the first sort: its order stands.
        MainList list;
        list.Replace(MustFill(ManyRows()));
        int depth = 0;
        list.pumpEvents = [&] {
            if (depth++ == 0)
                list.ColumnClick(FilesColumn::Name);
        };
        list.ColumnClick(FilesColumn::Size);
        EXPECT_EQ(list.SortColumn(), FilesColumn::Name);
        const std::vector<std::string> names = Column(list, FilesColumn::Name);
        for (std::size_t row = 1; row < names.size(); ++row)
            ASSERT_LE(Lower(names[row - 1]), Lower(names[row])) << row;
    }
    {
        // The window goes away while the sort lets events run.
        auto list = std::make_unique<MainList>();
        list->Replace(MustFill(ManyRows()));
        list->pumpEvents = [&list] { list.reset(); };
        MainList* const sorting = list.get();
        sorting->ColumnClick(FilesColumn::Size);
        EXPECT_EQ(list, nullptr);
    }
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

TEST(ListActions, TitleEditQueuesTheCleanedTitleAndForgetsTheUpdateLayer)
{
    EXPECT_EQ(CleanEditedTitle("the.(best)_of:it's Ps3Avchd Presents x"), "The Best Ofits  X");
    MainList list;
    list.Replace(*FillRows(SharedText(Line("42", "old", "1", 1, "p", true)), "alt__binaries__c", PosterList {}, {}));
    clsCats chosen = MakeCategory("alt__binaries__c", "1", "1");
    chosen.LatestData = SharedText("data");
    RecordingAdminQueue queue;
    EndTitleEdit(list, 0, "new.title_here ", &chosen, queue, Runtime {});
    EXPECT_EQ(queue.Infos(), (std::vector<std::string> { "UpdateTitle:42|alt__binaries__c|New Title Here|p42" }));
    EXPECT_EQ(list.Title(0), "New Title Here ");
    EXPECT_TRUE(chosen.LatestData.empty());

    const auto nfo = NfoForDoubleClick(list, 0, true);
    ASSERT_TRUE(nfo);
    EXPECT_EQ(nfo->index, "p42");
    EXPECT_EQ(nfo->db, "alt__binaries__c");
    EXPECT_EQ(NfoForDoubleClick(list, 0, false)->index, "42");
}

// Events run during the edit: a re-sort moves the post, a refill replaces the rows, or the post
// is gone. The update names the edited post and only its row takes the new title.
TEST(ListActions, TitleEditFollowsThePostThroughEventsThatMoveIt)
{
    const std::string data = Line("1", "Alpha", "1", 1, "p") + Line("2", "Beta", "1", 1, "p");
    const struct {
        const char* name;
        std::function<void(MainList&)> meanwhile;
        std::vector<std::string> titles;
    } cases[] = {
        { "re-sorted", [](MainList& list) { list.ColumnClick(FilesColumn::Name); }, { "Edited", "Beta" } },
        { "refilled in another order",
            [](MainList& list) {
                list.Replace(MustFill(Line("3", "Gamma", "1", 1, "p") + Line("2", "Beta", "1", 1, "p")
                    + Line("1", "Alpha", "1", 1, "p")));
            },
            { "Gamma", "Beta", "Edited" } },
        { "gone", [](MainList& list) { list.Replace(MustFill(Line("2", "Beta", "1", 1, "p"))); }, { "Beta" } },
    };
    for (const auto& test : cases) {
        MainList list;
        list.Replace(MustFill(data));
        RecordingAdminQueue queue;
        Runtime runtime;
        runtime.pumpEvents = [&] { test.meanwhile(list); };
        EndTitleEdit(list, 0, "edited", nullptr, queue, runtime); // row 0 shows "Alpha" (post 1)
        EXPECT_EQ(queue.Infos(), (std::vector<std::string> { "UpdateTitle:1|alt__binaries__cat|Edited|p1" }))
            << test.name;
        EXPECT_EQ(Column(list, FilesColumn::Name), test.titles) << test.name;
    }
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

TEST(Fill, OnePassScanAgreesWithSplittingLineByLine)
{
    // Random texts full of the characters that matter (":", "|", CR, LF, letters, digits), with
    // lines long enough for the block-wise scan: the rows and letters must equal those of
    // splitting at CR LF and parsing each line on its own.
    std::mt19937 random(5);
    const std::string alphabet = "ab:|\r\n1A::||xyz0Q";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        if (random() % 3 == 0)
            text += "7:Title:|1|x|2|3|4|5||1\r\n";

        std::vector<std::string> expectedTitles;
        ColonFollowers expectedLetters;
        ForEachCrLfPiece(text, [&](std::string_view line) {
            if (const auto f = ParseIndexLine(line, &expectedLetters)) {
                expectedTitles.emplace_back(f->title);
                if (!f->title.empty() && f->title[0] >= 'a' && f->title[0] <= 'z')
                    expectedLetters.letters[static_cast<std::size_t>(f->title[0] - 'a' + 1)] = true;
            }
        });
        const FilledRows rows = MustFill(text);
        std::vector<std::string> titles;
        for (const IndexRecord& r : rows.records)
            titles.emplace_back(text.substr(r.lineStart + r.titleOffset, r.titleLength));
        ASSERT_EQ(titles, expectedTitles) << "round " << round;
        for (std::size_t i = 1; i < 27; ++i)
            ASSERT_EQ(rows.dataLetters[i], expectedLetters.letters[i]) << "round " << round << " letter " << i;
        ASSERT_EQ(rows.dataLetters[0], expectedLetters.letters[0]) << "round " << round;
    }
}

TEST(Fill, StretchesSideBySideGiveTheRowsOfOnePass)
{
    // Index lines with repeated posters, broken lines and lone line feeds, cut into up to five
    // stretches: records, new posters (first occurrence order, the Tag's names left out) and
    // letters must equal those of one pass.
    std::mt19937 random(9);
    PosterList posters;
    posters.ApplyFill({ "p3", "p5" }, false);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 60);
        for (int i = 0; i < lines; ++i) {
            switch (random() % 6) {
            case 0:
                text += "broken|line:" + std::to_string(random() % 10) + "\r\n";
                break;
            case 1:
                text += "\n";
                break;
            default:
                text += Line(std::to_string(i), std::string(1, "aB7:"[random() % 4]) + "Title" + std::to_string(i),
                    std::to_string(random() % 100000), 1'700'000'000, "p" + std::to_string(random() % 8),
                    random() % 2 == 0);
            }
        }
        if (random() % 2 == 0 && !text.empty())
            text.resize(text.size() - 1 - random() % std::min<std::size_t>(text.size(), 5)); // no final CR LF
        FillOptions options;
        options.titleFilter = [](std::string_view title) { return title.find("Title1") != std::string_view::npos; };
        const FilledRows one = MustFill(text, posters, options);
        options.stretches = 2 + random() % 4;
        options.leastStretch = 1;
        const FilledRows many = MustFill(text, posters, options);
        ASSERT_EQ(many.records.size(), one.records.size()) << "round " << round;
        for (std::size_t i = 0; i < one.records.size(); ++i) {
            const IndexRecord& a = one.records[i];
            const IndexRecord& b = many.records[i];
            ASSERT_EQ(std::tie(a.lineStart, a.lineLength, a.titleOffset, a.titleLength, a.hasNfo, a.size),
                std::tie(b.lineStart, b.lineLength, b.titleOffset, b.titleLength, b.hasNfo, b.size))
                << "round " << round << " record " << i;
        }
        ASSERT_EQ(many.newPosters, one.newPosters) << "round " << round;
        ASSERT_EQ(many.dataLetters, one.dataLetters) << "round " << round;
    }
}

TEST(Fill, StretchesStopWhenANewerLoadTakesOver)
{
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += Line(std::to_string(i), "Title", "1", 1, "p");
    FillOptions options;
    options.stretches = 4;
    options.leastStretch = 1;
    options.pumpEvery = 100;
    int pumps = 0;
    options.pump = [&pumps] { return ++pumps < 3; };
    EXPECT_FALSE(FillRows(SharedText(text), "c", PosterList {}, options));
    EXPECT_EQ(pumps, 3);
}

} // namespace
} // namespace quillon
