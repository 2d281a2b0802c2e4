#pragma once
// The title pattern an administrator builds from the word bar's marked words, and the pass that
// cuts that pattern's match out of the titles of the main list ("Apply").
#include "filter/WordBar.h"
#include "service/AdminQueue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillon {

// The pattern of the marked words. Range mode (`useRange` set, "Use Range"): the first two marked
// words as "first.+second\s", and `useRange` is cleared; with fewer than two marked it stays set
// and run mode is used. Run mode: runs of adjacent marked words joined by "\s", digit runs as
// "\d{n}", runs separated by TAB, "^" / "$" when a run touches the title's start / end. Every
// "\s\s" becomes "\s"; the result ends with a TAB. A bar of one word (or none) gives "".
std::string BuildTitleRegex(const WordBar& bar, bool& useRange);

// The rows of the main list as the title pass sees them.
class TitleRows {
public:
    virtual ~TitleRows() = default;
    virtual std::size_t Count() const = 0;
    virtual std::string Title(std::size_t row) const = 0;
    virtual void SetTitle(std::size_t row, std::string_view title) = 0;
    // Payload pieces of "UpdateTitle" from the row's index record.
    virtual std::string RemoteId(std::size_t row) const = 0;
    virtual std::string RemoteGroupName(std::size_t row) const = 0;
    virtual std::string RemotePostId(std::size_t row) const = 0;
};

// `title` with every occurrence of `cut` removed (left to right, exact letter case) and the
// blanks at both ends trimmed.
std::string RemoveEveryOccurrence(std::string_view title, std::string_view cut);

// The title pass: a pattern holding two or more TABs changes nothing; otherwise its TAB is
// dropped and, from the last row to the first, the last non-empty match (ignoring case) is cut
// out of the title; each changed row shows its new title and queues "UpdateTitle". `pump` runs
// once per row (pending window events), so rows may disappear meanwhile: they are re-counted.
void StripTitlePattern(std::string_view pattern, TitleRows& rows, AdminQueue& queue, const std::function<void()>& pump);

// The "Apply" button: builds the pattern, queues "UpdateRegex" with it and runs the title pass.
// Returns the pattern. The caller clears the selected category's LatestData afterwards and keeps
// the update timer stopped around the call.
std::string ApplyTitlePattern(
    const WordBar& bar, bool& useRange, TitleRows& rows, AdminQueue& queue, const std::function<void()>& pump);

} // namespace quillon
