/*
 * Tests StatusBarUpdates, which writes busy texts and result texts to a StatusView and switches
 * its two dot timers, Dots and FilterDots. It also tests the free helpers that build those texts.
 * Each busy setter shows its text and starts one timer, and DotTick adds a dot. Each result method
 * replaces the text with a count taken from the view and stops the timers. The base string given
 * to the constructor receives the bar text saved when a recent refresh starts, and the dotted text
 * shown when it ends.
 */
#include "app/StatusTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillon {
namespace {

// A status bar without a window: records the timers the setters start and stop.
class FakeStatusView final : public StatusView {
public:
    std::string StatusText() const override { return text; }
    void ShowStatusText(std::string_view shown) override
    {
        text = shown;
        ++repaints;
    }
    // Each DotTimer value has its own flag, so a test can check which timer a setter left running.
    void SetDotTimer(DotTimer timer, bool running) override { (timer == DotTimer::Dots ? dots : filterDots) = running; }
    std::optional<std::string> SelectedCategoryTotal() const override { return selectedTotal; }
    std::size_t FileRowCount() const override { return rows; }

    std::string text { kDesignStatusText };
    int repaints = 0;
    bool dots = false, filterDots = false;
    // When this is empty the view reports no selected category, and CategoryResult then uses
    // FileRowCount instead.
    std::optional<std::string> selectedTotal;
    std::size_t rows = 0;
};

TEST(StatusTexts, DotsGrowToNineAndStartAgain)
{
    FakeStatusView view;
    std::string base;
    StatusBarUpdates status(view, base);
    status.Sorting();
    // Sorting shows its text with a trailing space and no dots, and starts the Dots timer.
    EXPECT_EQ(view.text, "  Sorting Index, Please Wait ");
    EXPECT_TRUE(view.dots);
    // Ticks 1 to 9 add one dot each. Tick 10 finds nine dots and starts again at one, and tick 11
    // makes two.
    for (int tick = 1; tick <= 9; ++tick)
        status.DotTick();
    EXPECT_EQ(view.text, "  Sorting Index, Please Wait .........");
    status.DotTick();
    EXPECT_EQ(view.text, "  Sorting Index, Please Wait .");
    status.DotTick();
    EXPECT_EQ(view.text, "  Sorting Index, Please Wait ..");
}

TEST(StatusTexts, NextDotFrameKeepsTheBusyText)
{
    // A text with no dots gets its first dot right after the last character, with no space added.
    EXPECT_EQ(NextDotFrame("  Refreshing Recent Index"), "  Refreshing Recent Index.");
    EXPECT_EQ(NextDotFrame("  Busy ........"), "  Busy ........."); // 8 dots: still grows
    EXPECT_EQ(NextDotFrame("  Busy ........."), "  Busy ."); // 9 dots: starts again
    EXPECT_EQ(NextDotFrame(""), ".");
}

TEST(StatusTexts, CategoryChoiceSequence)
{
    FakeStatusView view;
    std::string base;
    StatusBarUpdates status(view, base);

    status.BaseRefresh();
    EXPECT_EQ(view.text, "  Refreshing Base Index");
    // RecentRefreshStart copies the current bar text into base before it replaces the text. It
    // starts the filter dots, not the sort dots.
    status.RecentRefreshStart();
    EXPECT_EQ(base, "  Refreshing Base Index");
    EXPECT_TRUE(view.filterDots);
    status.DotTick();
    // At the end, base takes the dotted text the bar showed, the bar goes back to the plain text
    // without dots, and the filter timer stops.
    status.RecentRefreshEnd();
    EXPECT_EQ(base, "  Refreshing Recent Index.");
    EXPECT_EQ(view.text, "  Refreshing Recent Index");
    EXPECT_FALSE(view.filterDots);
    status.Sorting();
    view.selectedTotal = "1234";
    view.rows = 99;
    // With a category selected, its total of 1234 wins over the 99 list rows. The result also
    // stops the sort dots that Sorting started.
    status.CategoryResult();
    EXPECT_EQ(view.text, "  Avaliable Nzbs : 1234");
    EXPECT_FALSE(view.dots);

    view.selectedTotal.reset(); // no row selected: the list's own count
    status.CategoryResult();
    EXPECT_EQ(view.text, "  Avaliable Nzbs : 99");
}

TEST(StatusTexts, LetterResultsReplaceEachOther)
{
    FakeStatusView view;
    std::string base;
    StatusBarUpdates status(view, base);
    view.text = "  Avaliable Nzbs : 1234";

    // Filtering replaces the whole result text and starts the filter dots.
    status.Filtering();
    EXPECT_EQ(view.text, "  Filtering Index, Please Wait ");
    EXPECT_TRUE(view.filterDots);
    view.rows = 17;
    status.LetterResult("B");
    EXPECT_FALSE(view.filterDots);
    EXPECT_EQ(view.text, "  Avaliable Nzbs : 1234 (17 B Titles Avaliable.)");

    status.Filtering();
    view.rows = 3;
    // The second result shows no trace of the first bracket, although Filtering ran over that
    // text: the bracket is rebuilt from the count part alone.
    status.LetterResult("#");
    EXPECT_EQ(view.text, "  Avaliable Nzbs : 1234 (3 # Titles Avaliable.)");
}

TEST(StatusTexts, SearchesShowTheListCount)
{
    FakeStatusView view;
    std::string base;
    StatusBarUpdates status(view, base);
    view.selectedTotal = "5000";
    view.rows = 42;

    // Both searches start the filter dots. SearchResult shows the list's 42 rows and ignores the
    // selected total of 5000.
    status.GlobalSearch();
    EXPECT_EQ(view.text, "  Running Global Search, Please Wait ");
    EXPECT_TRUE(view.filterDots);
    status.SearchResult();
    EXPECT_EQ(view.text, "  Avaliable Nzbs : 42");
    EXPECT_FALSE(view.filterDots);
    status.LocalSearch();
    EXPECT_EQ(view.text, "  Running Local Search, Please Wait ");
}

// A search or a letter that takes over from a category's sort leaves no dots of the sort running.
TEST(StatusTexts, ATakeOverStopsTheDotsOfTheLoadItReplaced)
{
    const std::function<void(StatusBarUpdates&)> takeOvers[] = { [](StatusBarUpdates& s) { s.GlobalSearch(); },
        [](StatusBarUpdates& s) { s.LocalSearch(); }, [](StatusBarUpdates& s) { s.Filtering(); } };
    for (const auto& takeOver : takeOvers) {
        FakeStatusView view;
        std::string base;
        StatusBarUpdates status(view, base);
        status.Sorting();
        ASSERT_TRUE(view.dots);
        takeOver(status);
        EXPECT_FALSE(view.dots);
        EXPECT_TRUE(view.filterDots);
        status.Sorting(); // and back: a poster filter over the search
        EXPECT_FALSE(view.filterDots);
    }
    // Both result methods clear both flags, whichever of them were set before.
    for (const auto& result : { &StatusBarUpdates::SearchResult, &StatusBarUpdates::CategoryResult }) {
        FakeStatusView view;
        std::string base;
        StatusBarUpdates status(view, base);
        status.Sorting();
        status.GlobalSearch();
        view.dots = true; // however both came to run
        (status.*result)();
        EXPECT_FALSE(view.dots || view.filterDots);
    }
    FakeStatusView view;
    std::string base;
    StatusBarUpdates status(view, base);
    status.Sorting();
    status.Filtering();
    // LetterResult after Filtering over a sort stops the sort's dots as well as its own.
    status.LetterResult("A");
    EXPECT_FALSE(view.dots || view.filterDots);
}

TEST(StatusTexts, Labels)
{
    // TotalNzbsText passes the count text through unchanged, with no digit grouping.
    // ClipboardCountText says Items for every count, 0 included. LetterResultText appends the
    // bracket to a base that has none.
    EXPECT_EQ(TotalNzbsText("123456"), "Total Avaliable Nzbs : 123456");
    EXPECT_EQ(ClipboardCountText(0), "0 Items On The Clipboard");
    EXPECT_EQ(ClipboardCountText(3), "3 Items On The Clipboard");
    EXPECT_EQ(LetterResultText("  no bracket", 0, "Z"), "  no bracket (0 Z Titles Avaliable.)");
}

} // namespace
} // namespace quillon
