/*
 * Tests RunSearch by recording, in order, every request it makes of a SearchWindow. A global
 * search sends the trimmed box text to the global source, while a group search sends the untrimmed
 * text to the local one. After the fill it sorts only if no first sort has been done, then shows
 * the list, reports the row count and clears the box. The unreachable notice appears only for an
 * empty reply from a service that does not answer. If a category load clears SearchResultsShown
 * during the fill, RunSearch does nothing further. The key, button and TakeTermForGlobal helpers
 * are checked as well.
 */
#include "filter/SearchFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillon {
namespace {

// Records what the search asks of the window, in order.
class RecordingWindow : public SearchWindow {
public:
    std::string box;
    SearchOption option = SearchOption::Global;
    std::size_t rowsAfterFill = 0;
    std::vector<std::string> calls;
    // Runs inside FillList, so a test can change ProgramState at the point where the fill lets
    // other events run.
    std::function<void()> duringFill; // what a click handled while the fill lets events run does

    std::string SearchBoxText() const override { return box; }
    SearchOption SelectedOption() const override { return option; }
    void PrepareForSearch() override { calls.push_back("prepare"); }
    void SendActivity(std::string_view text) override { calls.push_back("activity " + std::string(text)); }
    void ShowStatus(std::string_view text) override { calls.push_back("status " + std::string(text)); }
    void FillList(std::string_view results, std::string_view group) override
    {
        calls.push_back("fill [" + std::string(results) + "] group [" + std::string(group) + "]");
        if (duringFill)
            duringFill();
    }
    void SortByAgeColumn() override { calls.push_back("sort"); }
    // Its return value is the row count that RunSearch reports as "N Returned".
    std::size_t ShowList() override
    {
        calls.push_back("show");
        return rowsAfterFill;
    }
    void ClearSearchBox() override
    {
        calls.push_back("clear box");
        box.clear();
    }
    void ShowServiceUnreachable() override { calls.push_back("unreachable"); }
};

// The option is Global by default, so the local source must never be called; the global fill
// passes an empty group.
TEST(RunSearch, GlobalStepsInOrder)
{
    RecordingWindow window;
    // Leading and trailing blanks are trimmed both from the term sent and from tags.lastTerm.
    window.box = "  The Matrix ";
    window.rowsAfterFill = 2;
    std::string sentTerm;
    SearchSources sources;
    sources.global = [&](std::string_view term) {
        sentTerm = term;
        return std::string("1:A:|x\r\n2:B:|y\r\n");
    };
    sources.local = [](std::string_view) -> std::string {
        ADD_FAILURE() << "local search run";
        return "";
    };
    sources.categoryRemoteName = "alt.binaries.x";
    SearchTags tags;
    ProgramState state;
    RunSearch(window, sources, tags, state);

    EXPECT_EQ(sentTerm, "The Matrix");
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "prepare", "activity Sent Global : The Matrix",
            "status Running Global Search, Please Wait ", "fill [1:A:|x\r\n2:B:|y\r\n] group []", "sort", "show",
            "activity Sent_Search_Complete : 2 Returned", "clear box" }));
    EXPECT_EQ(tags.lastTerm, "The Matrix");
    EXPECT_EQ(tags.results, "1:A:|x\r\n2:B:|y\r\n");
    // The first search sorts by age and sets FirstSortDone; SearchResultsShown marks the list as
    // search results.
    EXPECT_TRUE(state.FirstSortDone);
    EXPECT_TRUE(state.SearchResultsShown);

    // The second search does not sort again; a failed request gives an empty list and 0.
    window.calls.clear();
    window.box = "abc";
    window.rowsAfterFill = 0;
    sources.global = [](std::string_view) { return std::string(); };
    RunSearch(window, sources, tags, state);
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "prepare", "activity Sent Global : abc",
            "status Running Global Search, Please Wait ", "fill [] group []", "show",
            "activity Sent_Search_Complete : 0 Returned", "clear box" }));
    EXPECT_EQ(tags.results, "");

    // Nothing back and the service does not answer: the window says so rather than show 0 hits.
    // A service that answers (no hits) and results that came back are not asked about / not said.
    struct Case {
        std::string reply;
        bool answers;
        bool said;
    };
    for (const Case& c : { Case { "", false, true }, Case { "", true, false }, Case { "1:A:|x\r\n", false, false } }) {
        window.calls.clear();
        window.box = "abc";
        // c refers to an element of the braced list, which lives until the loop ends, so the
        // captured reference stays valid for each RunSearch call.
        sources.global = [&c](std::string_view) { return c.reply; };
        sources.serviceAnswers = [&c] { return c.answers; };
        RunSearch(window, sources, tags, state);
        EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "unreachable"), c.said ? 1 : 0)
            << c.reply << c.answers;
        if (c.said) {
            EXPECT_EQ(*(std::find(window.calls.begin(), window.calls.end(), "show") + 1), "unreachable");
        }
    }
}

// A category chosen while the search fills the list loads and shows its rows (and clears the
// mark): the search neither sorts nor shows them, nor marks them as its results.
TEST(RunSearch, ACategoryChosenDuringTheFillTakesTheListOver)
{
    RecordingWindow window;
    window.box = "matrix";
    ProgramState state;
    window.duringFill = [&] { state.SearchResultsShown = false; }; // as a category load does
    SearchSources sources;
    sources.global = [](std::string_view) { return std::string("1:A:|x\r\n"); };
    SearchTags tags;
    tags.results = "earlier";
    RunSearch(window, sources, tags, state);
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "prepare", "activity Sent Global : matrix",
            "status Running Global Search, Please Wait ", "fill [1:A:|x\r\n] group []" }));
    EXPECT_FALSE(state.SearchResultsShown);
    EXPECT_FALSE(state.FirstSortDone);
    EXPECT_EQ(tags.results, "earlier");
    EXPECT_EQ(window.box, "matrix");
}

// With the Group option the local source gets the box text as typed, blank included, while
// tags.lastTerm is trimmed. The fill names categoryRemoteName as the group.
TEST(RunSearch, LocalSearchUsesTheUntrimmedBoxAndTheCategory)
{
    RecordingWindow window;
    window.option = SearchOption::Group;
    window.box = "matrix ";
    window.rowsAfterFill = 1;
    std::string searched;
    SearchSources sources;
    sources.local = [&](std::string_view boxText) {
        searched = boxText;
        return std::string("1:The Matrix :|x\r\n");
    };
    sources.categoryRemoteName = "alt.binaries.x";
    SearchTags tags;
    ProgramState state;
    // Set beforehand, so this run makes no sort call.
    state.FirstSortDone = true;
    RunSearch(window, sources, tags, state);
    EXPECT_EQ(searched, "matrix ");
    EXPECT_EQ(window.calls,
        (std::vector<std::string> { "prepare", "activity Sent Local Search : matrix",
            "status Running Local Search, Please Wait ", "fill [1:The Matrix :|x\r\n] group [alt.binaries.x]", "show",
            "activity Sent_Search_Complete : 1 Returned", "clear box" }));
    EXPECT_EQ(tags.lastTerm, "matrix");
}

// The button enables from 3 characters, and only Enter with the second argument true runs a
// search. TakeTermForGlobal hands over lastTerm once and clears it; an empty term gives nullopt.
TEST(SearchBox, KeysAndGlobalChoice)
{
    EXPECT_FALSE(SearchButtonEnabled(2));
    EXPECT_TRUE(SearchButtonEnabled(3));
    EXPECT_TRUE(KeyRunsSearch(kEnterKey, true));
    EXPECT_FALSE(KeyRunsSearch(kEnterKey, false));
    EXPECT_FALSE(KeyRunsSearch('a', true));

    SearchTags tags;
    EXPECT_EQ(TakeTermForGlobal(tags), std::nullopt);
    tags.lastTerm = "matrix";
    EXPECT_EQ(TakeTermForGlobal(tags), "matrix");
    EXPECT_EQ(tags.lastTerm, "");
    EXPECT_EQ(TakeTermForGlobal(tags), std::nullopt);
}

} // namespace
} // namespace quillon
