/*
 * Builds the status bar texts and writes them through the view: StatusBarUpdates shows each
 * phase's text and switches the two dot timers, and DotTick grows the shown text by one dot per
 * tick. LetterResult builds on the text kept by the last call that remembered one (a recent
 * refresh or a filter).
 */
#include "app/StatusTexts.h"

#include <algorithm>

namespace quillon {
namespace {
const std::string kLead = "  ";
} // namespace

std::string NextDotFrame(std::string_view text)
{
    std::string next(text);
    // The count covers every dot in the text, not only the trailing ones; past 8 the trailing run
    // is cut and one dot added, so "Wait" plus 8 dots becomes 9 dots, then 1 dot on the next tick.
    if (std::count(next.begin(), next.end(), '.') > 8) {
        while (!next.empty() && next.back() == '.')
            next.pop_back();
    }
    next += '.';
    return next;
}

std::string LetterResultText(std::string_view base, std::size_t rows, std::string_view letter)
{
    std::string text(base);
    // Cutting at the first " (" drops an earlier letter's suffix: "  Avaliable Nzbs : 40 (3 A
    // Titles Avaliable.)" with 5 rows for B becomes "  Avaliable Nzbs : 40 (5 B Titles
    // Avaliable.)".
    if (const auto cut = text.find(" ("); cut != std::string::npos)
        text.erase(cut);
    text += " (" + std::to_string(rows) + " " + std::string(letter) + " Titles Avaliable.)";
    return text;
}

std::string TotalNzbsText(std::string_view grandTotal)
{
    return "Total Avaliable Nzbs : " + std::string(grandTotal);
}

std::string ClipboardCountText(std::size_t count)
{
    return std::to_string(count) + " Items On The Clipboard";
}

// One busy text animates at a time: a load or search that takes over from another one stops the
// other's dots, and a result stops them all.
void StatusBarUpdates::RunDotsOf(std::optional<DotTimer> busy)
{
    // With no busy timer, both timers are stopped.
    for (const DotTimer timer : { DotTimer::Dots, DotTimer::FilterDots })
        if (timer != busy)
            view_.SetDotTimer(timer, false);
    if (busy)
        view_.SetDotTimer(*busy, true);
}

void StatusBarUpdates::RememberCurrentText()
{
    base_ = view_.StatusText();
}

void StatusBarUpdates::BaseRefresh()
{
    view_.ShowStatusText(kLead + "Refreshing Base Index");
}

void StatusBarUpdates::RecentRefreshStart()
{
    RememberCurrentText();
    view_.ShowStatusText(kLead + "Refreshing Recent Index");
    RunDotsOf(DotTimer::FilterDots);
}

void StatusBarUpdates::RecentRefreshEnd()
{
    // Unlike the start, the end stops only the filter dots and leaves Dots as it is.
    RememberCurrentText();
    view_.ShowStatusText(kLead + "Refreshing Recent Index");
    view_.SetDotTimer(DotTimer::FilterDots, false);
}

void StatusBarUpdates::Sorting()
{
    view_.ShowStatusText(kLead + "Sorting Index, Please Wait ");
    RunDotsOf(DotTimer::Dots);
}

void StatusBarUpdates::CategoryResult()
{
    const std::optional<std::string> total = view_.SelectedCategoryTotal();
    // The selected category's own total wins; with none, the count of rows in the file list is
    // shown.
    const std::string count = total ? *total : std::to_string(view_.FileRowCount());
    view_.ShowStatusText(kLead + "Avaliable Nzbs : " + count);
    RunDotsOf(std::nullopt);
}

void StatusBarUpdates::Filtering()
{
    RememberCurrentText();
    view_.ShowStatusText(kLead + "Filtering Index, Please Wait ");
    RunDotsOf(DotTimer::FilterDots);
}

void StatusBarUpdates::LetterResult(std::string_view letter)
{
    RunDotsOf(std::nullopt);
    view_.ShowStatusText(LetterResultText(base_, view_.FileRowCount(), letter));
}

void StatusBarUpdates::GlobalSearch()
{
    view_.ShowStatusText(kLead + "Running Global Search, Please Wait ");
    RunDotsOf(DotTimer::FilterDots);
}

void StatusBarUpdates::LocalSearch()
{
    view_.ShowStatusText(kLead + "Running Local Search, Please Wait ");
    RunDotsOf(DotTimer::FilterDots);
}

void StatusBarUpdates::SearchResult()
{
    RunDotsOf(std::nullopt);
    view_.ShowStatusText(kLead + "Avaliable Nzbs : " + std::to_string(view_.FileRowCount()));
}

void StatusBarUpdates::ServiceUnreachable()
{
    RunDotsOf(std::nullopt);
    view_.ShowStatusText(kServiceUnreachableText);
}

void StatusBarUpdates::DocumentSaved(std::string_view path)
{
    view_.ShowStatusText(kLead + "Nzb Saved To " + std::string(path));
}

void StatusBarUpdates::DotTick()
{
    // Works on the text as shown, so it animates whichever phase text was written last.
    view_.ShowStatusText(NextDotFrame(view_.StatusText()));
}

} // namespace quillon
