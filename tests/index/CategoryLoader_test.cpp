/*
 * Drives CategoryLoader through a harness of fakes. FakeService logs each request and returns
 * scripted replies, FakeView logs each view call as a short event string and collects the enabled
 * letters, and Harness wires both to a temporary LocalStore with two categories, only the first of
 * which has a base index file. Each test selects a category, sets the replies, and calls
 * ChooseCategory or ShowLetter. It then checks the requests sent, the order of events, the rows
 * and the letters. Several tests re-enter the loader from inside a request or an event pump,
 * checking that the newer load wins and the older call returns false.
 */
#include "index/CategoryLoader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillon {
namespace {

// Builds one update line ending in CR LF, with size 1000+id, a fixed date and a poster chosen by
// id % 3. So ids 1, 2 and 3 give three distinct posters: poster1, poster2 and poster0.
std::string Record(int id, const std::string& title)
{
    return std::to_string(id) + ":" + title + ":|" + std::to_string(1000 + id) + "|x|1700000000|p" + std::to_string(id)
        + "|/s|poster" + std::to_string(id % 3) + "|\r\n";
}

class FakeService : public IndexService {
public:
    std::vector<std::string> calls;
    std::string countReply = "0";
    std::string latestReply;
    std::function<void()> duringLatest; // runs inside GetLatestNzbs, as a click in its pump would

    bool UpdateBaseZipFile(std::string_view name, std::string_view size) override
    {
        calls.push_back("size " + std::string(name) + " [" + std::string(size) + "]");
        // Every size request fails here, and the size it logs is empty in every expected call list
        // below.
        return false;
    }
    std::string GetUpdateCount(std::string_view lindex, std::string_view cat) override
    {
        calls.push_back("count " + std::string(lindex) + " " + std::string(cat));
        return countReply;
    }
    std::string GetLatestNzbs(std::string_view lindex, std::string_view cat) override
    {
        calls.push_back("latest " + std::string(lindex) + " " + std::string(cat));
        if (duringLatest) {
            auto nested = std::move(duringLatest);
            nested();
        }
        // Returns latestReply as it stands after the hook has run, so a hook can give the nested
        // load one reply and then set another for the request that is still waiting.
        return latestReply;
    }
};

class FakeView : public IndexView {
public:
    std::vector<std::string> events;
    LetterSet enabled {};
    void BeginCategoryLoad() override
    {
        events.push_back("begin");
        // Each load starts from no letters. EnableLetters below only ORs letters in, so letters
        // from the data and from the base file, sent in separate calls, add up.
        enabled = {};
    }
    void BeginLetterLoad(int index) override { events.push_back("letter " + std::to_string(index)); }
    void ShowStatus(IndexStatus status, char letter) override
    {
        // An event reads "status N", with the letter appended when one is given; status 6 with
        // letter C logs "status 6C".
        events.push_back("status " + std::to_string(static_cast<int>(status)) + (letter ? std::string(1, letter) : ""));
    }
    void HideFiles() override { events.push_back("hide"); }
    void FillApplied() override { events.push_back("filled"); }
    void EnableLetters(const LetterSet& letters) override
    {
        for (std::size_t i = 0; i < letters.size(); ++i)
            enabled[i] = enabled[i] || letters[i];
    }
    void EndLoad() override { events.push_back("end"); }
    void SelectGroupOption() override { events.push_back("group"); }
};

// Members are built in declaration order: store needs dir's path, and loader, declared last, is
// handed all the others.
struct Harness {
    test::TempDir dir;
    LocalStore store { dir.path() };
    Runtime runtime;
    FakeService service;
    ProgramState state;
    CategoryList categories;
    MainList files;
    PosterList posters;
    FakeView view;
    CategoryLoader loader { IndexParts { runtime, service, store, state, categories, files, posters, view } };

    Harness()
    {
        store.CreateFolders();
        categories.Parse("alt__binaries__one|10|x|x|x|1\r\nalt__binaries__two|20|x|x|x|2\r\n", false);
        // Only category one gets a base file: a "900#" header, whose number becomes the first
        // argument of its requests, and a [C] section holding one post, "Cold".
        test::WriteBytes(store.BaseDir() / "alt.binaries.one.txt", "900#\r\n[C]-\r\n1:Cold:|1|x|1|p|s|q\r\n[C]-\r\n");
    }
};

TEST(ChooseCategory, StepsInOrderAndCountTest)
{
    Harness h;
    h.categories.Select(0);
    h.service.latestReply = Record(1, "Alpha") + Record(2, "Beta") + Record(3, "9 Lives");
    // No data is stored yet, so the loader asks for the latest posts directly, with no count
    // request.
    ASSERT_TRUE(h.loader.ChooseCategory());
    EXPECT_EQ(
        h.service.calls, (std::vector<std::string> { "size alt.binaries.one []", "latest 900 alt__binaries__one" }));
    EXPECT_EQ(h.view.events,
        (std::vector<std::string> {
            "begin", "status 0", "status 1", "status 2", "hide", "status 3", "filled", "end", "status 4", "group" }));
    EXPECT_EQ(h.files.RowCount(), 3u);
    // The reply is kept on the category, and the second choice below relies on it.
    EXPECT_EQ(h.categories.record(0).LatestData.view(), h.service.latestReply);
    // Letters from the data (A, B, "#") and from the base file (C).
    EXPECT_TRUE(h.view.enabled[0]);
    EXPECT_TRUE(h.view.enabled[1]);
    EXPECT_TRUE(h.view.enabled[2]);
    EXPECT_TRUE(h.view.enabled[3]);
    // D (index 4) appears nowhere, neither in the three titles nor in the base file.
    EXPECT_FALSE(h.view.enabled[4]);
    EXPECT_EQ(h.posters.Entries().size(), 4u); // caption + three posters

    // Again with no new posts: the count request only.
    h.service.calls.clear();
    // The stored data holds three lines ending in CR LF, so a count of 3 matches it and no new
    // fetch follows.
    h.service.countReply = "3";
    ASSERT_TRUE(h.loader.ChooseCategory());
    EXPECT_EQ(
        h.service.calls, (std::vector<std::string> { "size alt.binaries.one []", "count 900 alt__binaries__one" }));
    EXPECT_EQ(h.files.RowCount(), 3u);
}

TEST(ChooseCategory, CountComparesLineBreaksAndFailedRepliesKeepTheData)
{
    struct Case {
        bool finalBreak;
        const char* count;
        bool refetched;
    };
    // The count is compared with the line breaks in the stored data. Five records with the last CR
    // LF cut off have four breaks, so "5" refetches and "4" does not; a count that is no number
    // ("abc") refetches too.
    const Case cases[] = { { true, "5", false }, { false, "5", true }, { false, "4", false }, { true, "abc", true } };
    for (const Case& c : cases) {
        Harness h;
        h.categories.Select(0);
        std::string five;
        for (int i = 0; i < 5; ++i)
            five += Record(i, "T");
        if (!c.finalBreak)
            five.resize(five.size() - 2);
        h.categories.record(0).LatestData = SharedText(five);
        h.service.countReply = c.count;
        h.service.latestReply = "error page without bars";
        ASSERT_TRUE(h.loader.ChooseCategory());
        // The last request is "latest" only when the data was fetched again.
        EXPECT_EQ(h.service.calls.back().rfind("latest", 0) == 0, c.refetched) << c.count;
        EXPECT_EQ(h.categories.record(0).LatestData.view(), five); // a reply without "|" changes nothing
    }

    // An empty first reply: the next choice sends the update request again, no count request.
    Harness h;
    h.categories.Select(1);
    ASSERT_TRUE(h.loader.ChooseCategory());
    ASSERT_TRUE(h.loader.ChooseCategory());
    // Category two has no base file, so its requests carry an empty index field, hence the double
    // space.
    EXPECT_EQ(h.service.calls,
        (std::vector<std::string> { "size alt.binaries.two []", "latest  alt__binaries__two",
            "size alt.binaries.two []", "latest  alt__binaries__two" }));
}

TEST(ChooseCategory, NothingFetchedAndNoBaseIndexSaysTheServiceWasNotReached)
{
    // Category two has no base file; the service answers nothing.
    Harness h;
    h.categories.Select(1);
    ASSERT_TRUE(h.loader.ChooseCategory());
    EXPECT_EQ(h.files.RowCount(), 0u);
    // "group" is the last event, so the one before it is the final status: 7 here, against 4 when
    // a base index has posts.
    EXPECT_EQ(h.view.events.at(h.view.events.size() - 2), "status 7");

    // With a base index the total stands: its posts are under the letters.
    Harness withBase;
    withBase.categories.Select(0);
    ASSERT_TRUE(withBase.loader.ChooseCategory());
    EXPECT_EQ(withBase.view.events.at(withBase.view.events.size() - 2), "status 4");
}

TEST(ChooseCategory, NewerChoiceSupersedesTheRunningOne)
{
    Harness h;
    h.categories.Select(0);
    h.service.latestReply = Record(1, "From one");
    // While the first load waits for its update reply, the user picks the other category.
    h.service.duringLatest = [&h] {
        h.categories.Select(1);
        h.service.latestReply = Record(7, "From two") + Record(8, "Also two");
        EXPECT_TRUE(h.loader.ChooseCategory());
        h.service.latestReply = Record(1, "From one"); // what the first request receives
    };
    // The superseded outer call returns false and adds no rows, status or stored data of its own.
    EXPECT_FALSE(h.loader.ChooseCategory());

    // Only the second load's rows, status and data remain.
    ASSERT_EQ(h.files.RowCount(), 2u);
    EXPECT_EQ(h.files.Title(0), "From two");
    EXPECT_EQ(h.files.Title(1), "Also two");
    // Category one never stores "From one", because its reply reached a load that had been
    // superseded.
    EXPECT_TRUE(h.categories.record(0).LatestData.empty());
    EXPECT_EQ(h.view.events.back(), "group");
    EXPECT_EQ(std::count(h.view.events.begin(), h.view.events.end(), "filled"), 1);
    EXPECT_EQ(std::count(h.view.events.begin(), h.view.events.end(), "end"), 1);
}

TEST(ChooseCategory, NewerChoiceDuringTheResortOfALargeFillSupersedesIt)
{
    Harness h;
    h.files.ColumnClick(FilesColumn::Name); // the list keeps itself sorted from now on
    h.categories.Select(0);
    std::string many;
    for (int i = 0; i < 10'000; ++i)
        many += Record(i, "Title " + std::to_string(i));
    h.service.latestReply = many;
    bool chosen = false;
    // Re-sorting the 10,000 kept-sorted rows lets events run through pumpEvents, so the first pump
    // starts a load of category two inside the outer load's sort.
    h.files.pumpEvents = [&] {
        if (!chosen) { // the first events the sort lets run: the user picks the other category
            chosen = true;
            h.categories.Select(1);
            h.service.latestReply = Record(7, "From two");
            EXPECT_TRUE(h.loader.ChooseCategory());
        }
    };
    EXPECT_FALSE(h.loader.ChooseCategory());
    EXPECT_TRUE(chosen);
    ASSERT_EQ(h.files.RowCount(), 1u);
    EXPECT_EQ(h.files.Title(0), "From two");
    EXPECT_EQ(std::count(h.view.events.begin(), h.view.events.end(), "end"), 1);
    EXPECT_EQ(h.view.events.back(), "group");
    // Record 7's poster is poster1 (7 % 3), listed after the caption; none of the first load's
    // posters remain.
    EXPECT_EQ(h.posters.Entries().size(), 2u); // caption + the second load's poster
}

TEST(ChooseCategory, LetterClickDuringAFillStopsIt)
{
    Harness h;
    h.categories.Select(0);
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += Record(i, i % 2 ? "Cobra" : "Dog");
    h.service.latestReply = many;
    // Pumping every 10 rows gives the 50-row fill several chances to run the hook while "status 3"
    // is the latest event.
    h.loader.fillPumpEvery = 10;
    bool clicked = false;
    h.runtime.pumpEvents = [&] {
        // As the first test's event order shows, "status 3" is logged just before the fill, so a
        // click here lands inside it.
        if (!clicked && h.view.events.back() == "status 3") { // inside the fill
            clicked = true;
            EXPECT_TRUE(h.loader.ShowLetter(3)); // "C"
        }
    };
    EXPECT_FALSE(h.loader.ChooseCategory());
    EXPECT_TRUE(clicked);
    // The letter view: the base section's line plus the 25 "Cobra" update lines.
    EXPECT_EQ(h.files.RowCount(), 26u);
    EXPECT_EQ(h.view.events.back(), "status 6C");
}

// Lower-case titles: in the updates, in the local list and ahead of the base's sections.
TEST(ShowLetter, TitlesStartingWithASmallLetterShowUnderIt)
{
    Harness h;
    test::WriteBytes(h.store.BaseDir() / "alt.binaries.one.txt",
        "900#\r\n" + Record(40, "the base") + "[C]-\r\n1:Cold:|1|x|1|p|s|q\r\n[C]-\r\n[T]-\r\n" + Record(41, "Tall")
            + "[T]-\r\n");
    h.categories.Select(0);
    h.service.latestReply = Record(5, "the update") + Record(6, "Dog");
    test::WriteBytes(h.store.CatsDir() / "alt.binaries.one.txt", Record(9, "the local"));
    ASSERT_TRUE(h.loader.ChooseCategory());
    EXPECT_TRUE(h.view.enabled[20]); // T
    ASSERT_TRUE(h.loader.ShowLetter(20));
    std::vector<std::string> titles;
    for (std::size_t row = 0; row < h.files.RowCount(); ++row)
        titles.emplace_back(h.files.Title(row));
    std::sort(titles.begin(), titles.end());
    // These titles are sorted bytewise, so "Tall" comes before the lower-case ones whatever order
    // the list itself uses.
    EXPECT_EQ(titles, (std::vector<std::string> { "Tall", "the base", "the local", "the update" }));

    // The base's unsorted titles and the updates' small letters give their letters by themselves.
    Harness other;
    test::WriteBytes(other.store.BaseDir() / "alt.binaries.one.txt", "900#\r\n" + Record(40, "the base"));
    other.categories.Select(0);
    other.service.latestReply = Record(6, "Dog") + Record(7, "echo");
    ASSERT_TRUE(other.loader.ChooseCategory());
    // T comes only from the base's unsorted line, since no section names it.
    EXPECT_TRUE(other.view.enabled[20]);
    EXPECT_TRUE(other.view.enabled[5]); // "echo" in the updates
    ASSERT_TRUE(other.loader.ShowLetter(20));
    // Neither "Dog" nor "echo" starts with t, so only the base line is shown.
    ASSERT_EQ(other.files.RowCount(), 1u);
    EXPECT_EQ(other.files.Title(0), "the base");
}

TEST(ShowLetter, SectionPlusUpdatesAndFirstSortByAge)
{
    Harness h;
    h.categories.Select(0);
    h.service.latestReply = Record(5, "Cider") + Record(6, "Dog");
    test::WriteBytes(h.store.CatsDir() / "alt.binaries.one.txt", Record(9, "Crow"));
    ASSERT_TRUE(h.loader.ChooseCategory());
    // Choosing the category does not do the first sort; the first ShowLetter does it, by age.
    EXPECT_FALSE(h.state.FirstSortDone);
    ASSERT_TRUE(h.loader.ShowLetter(3));
    EXPECT_EQ(h.files.RowCount(), 3u); // Cold (section), Crow (local list), Cider
    EXPECT_TRUE(h.state.FirstSortDone);
    EXPECT_TRUE(h.files.KeepsSorted());
    EXPECT_EQ(h.files.SortColumn(), FilesColumn::Age);
    EXPECT_EQ(h.view.events.back(), "status 6C");

    // A name click through FilesColumnClick clears the flag that ShowLetter set.
    FilesColumnClick(h.files, h.state, FilesColumn::Name);
    EXPECT_FALSE(h.state.FirstSortDone);

    // Search results shown: the lines come from the search text, no base section.
    h.state.SearchResultsShown = true;
    // With search results shown, the lines come from the text passed in. Only "Dune" starts with D
    // (index 4), and its group name is empty.
    ASSERT_TRUE(h.loader.ShowLetter(4, Record(20, "Dune") + Record(21, "Cat")));
    ASSERT_EQ(h.files.RowCount(), 1u);
    EXPECT_EQ(h.files.Title(0), "Dune");
    EXPECT_EQ(h.files.Item(0).RemoteGroupName, "");
}

} // namespace
} // namespace quillon
