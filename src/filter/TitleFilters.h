#pragma once
// Title filters: the user's list of unwanted title texts, kept in tFilters.txt (one filter per
// line; written with CR LF line ends, read with LF or CR LF), and the test that hides a title
// containing any of them.
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "filter/AnchorScan.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// The filters the list filler uses: the lines ended by LF or CR LF, so a final line without its
// line end does not filter yet. Empty lines are left out: an empty filter would be in every title.
std::vector<std::string> FiltersForMatching(std::string_view titleFilterText);

// The filters the window shows: the lines of the file (LF or CR LF) longer than 2 characters, in
// file order.
std::vector<std::string> FiltersForWindow(std::string_view fileText);

// The file content for a list of filters: each followed by CR LF.
std::string FiltersFileText(const std::vector<std::string>& filters);

// AddCurrentFilters / SaveFilters of the filter window, on the file itself. Saving truncates and
// rewrites the whole file; false when it could not be written.
std::vector<std::string> LoadWindowFilters(const LocalStore& store);
bool SaveFilters(const LocalStore& store, const std::vector<std::string>& filters);

// The Add button is enabled from 3 characters on.
inline bool CanAddFilter(std::size_t characters)
{
    return characters >= 3;
}

// At the start of every list fill while the switch is on: TitleFilterText = the whole file
// (a missing file reads as empty). The caller does not call it while the switch is off.
void RefreshTitleFilterText(ProgramState& state, const LocalStore& store);

// All filters of one TitleFilterText, matched in one pass over a title: hidden when the title,
// ignoring letter case, contains any filter as a plain substring. Build it once per list fill.
//
// Each filter is anchored on its least common run of four bytes (a shorter filter on itself).
// The pass looks up every byte pair of the title in a table of anchor pairs (all letter-case
// spellings), then the byte after it in that pair's set of third bytes, and compares filters
// only where both fit. Where the processor allows, a vector prefilter tests 32 positions against all four anchor bytes
// at a time for all anchors instead.
class TitleFilterSet {
public:
    TitleFilterSet() = default; // hides nothing
    explicit TitleFilterSet(std::string_view titleFilterText);

    bool IsTitleFiltered(std::string_view title) const;
    bool HidesNothing() const { return !hasFilters_; }

private:
    struct Anchored {
        std::uint32_t filter; // index into filters_
        std::uint32_t offset; // where the anchor pair sits in the filter
    };
    // Whether an anchor pair starts at `position` (position + 1 < title size) and the byte
    // after it may follow that pair; cheap, and true wherever VerifyAt can be.
    bool AnchorAt(std::string_view title, std::size_t position) const;
    bool VerifyAt(std::string_view title, std::size_t position) const;

    bool hasFilters_ = false;
    std::array<bool, 256> singleByte_ {}; // one-character filters, both spellings
    std::vector<std::uint8_t> pairGroup_; // raw pair (first byte low) -> anchor pair group, 0: none
    std::vector<std::uint8_t> thirdOk_; // group * 256 + raw byte -> may follow the group's pair
    bool hasSingles_ = false;
    std::vector<std::string> filters_; // folded filters of 2 characters or more
    std::vector<std::pair<std::uint16_t, Anchored>> byPair_; // folded anchor pair -> filter, sorted
    std::vector<std::uint32_t> pairStart_; // folded pair -> its first entry in byPair_, + 1 (0: none)
    AnchorScan scan_; // the anchors again, for the vector prefilter
};

// One-off test against a TitleFilterText (builds the set each call; use TitleFilterSet for lists).
bool IsTitleFiltered(std::string_view titleFilterText, std::string_view title);

} // namespace quillon
