#pragma once
// What the bottom of the main window says: the status text with its busy dots, the total of all
// categories and the clipboard count. The texts and the rules for the dots live here; the
// window only shows them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Shown when a load or a search got nothing because the service did not answer.
inline constexpr std::string_view kServiceUnreachableText = "  The Service Could Not Be Reached";
// Shown until the first status change.
inline constexpr std::string_view kDesignStatusText = "  Please Select A Group To Start ..";
inline constexpr std::string_view kClipboardToolTip = "Double Click To Open The Clipboard.";

enum class DotTimer { Dots, FilterDots }; // tmrDots, tmrFilterDots

// The parts of the main window the status setters read and write.
class StatusView {
public:
    virtual ~StatusView() = default;
    virtual std::string StatusText() const = 0;
    // Writes the status label and repaints it at once, so the text is visible during the long
    // operation that follows.
    virtual void ShowStatusText(std::string_view text) = 0;
    virtual void SetDotTimer(DotTimer timer, bool running) = 0;
    // The "Total" column of the selected category row; nothing when no row is selected.
    virtual std::optional<std::string> SelectedCategoryTotal() const = 0;
    virtual std::size_t FileRowCount() const = 0;
};

// The status setters, each with its text and the timer it starts or stops. `statusBaseText` is
// the program-wide StatusBaseText.
class StatusBarUpdates {
public:
    StatusBarUpdates(StatusView& view, std::string& statusBaseText)
        : view_(view)
        , base_(statusBaseText)
    {
    }

    void BaseRefresh();
    void RecentRefreshStart();
    void RecentRefreshEnd();
    void Sorting();
    void CategoryResult();
    void Filtering();
    void LetterResult(std::string_view letter);
    void GlobalSearch();
    void LocalSearch();
    void SearchResult();
    // A load or search got nothing because the service did not answer: said instead of a count.
    void ServiceUnreachable();
    // A written NZB document nothing could open: where it was saved.
    void DocumentSaved(std::string_view path);
    // One tick of tmrDots or tmrFilterDots.
    void DotTick();

private:
    void RememberCurrentText();
    void RunDotsOf(std::optional<DotTimer> busy);
    StatusView& view_;
    std::string& base_;
};

// The text after one dot tick: more than 8 dots and the dots after the busy text go, then one
// is added, so the busy text shows one to nine dots.
std::string NextDotFrame(std::string_view text);
// `base` cut before its first " (" when it has one, then " (" + rows + " " + letter + " Titles Avaliable.)".
std::string LetterResultText(std::string_view base, std::size_t rows, std::string_view letter);
// "Total Avaliable Nzbs : " + the grand total.
std::string TotalNzbsText(std::string_view grandTotal);
// count + " Items On The Clipboard".
std::string ClipboardCountText(std::size_t count);

} // namespace quillon
