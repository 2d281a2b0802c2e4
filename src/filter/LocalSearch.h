#pragma once
// The "Group" search: the lines of the selected category's index files whose head (the text up
// to and including the colon of the first ":|") contains the search text, ignoring letter case.
// The search text is one plain substring, blanks and all: no words, wildcards or patterns.
#include "base/LocalStore.h"
#include "index/clsCats.h"

#include <functional>
#include <string>
#include <string_view>

namespace quillon {

// Calls `hit` with every matching line of `text` (split at CR LF), in order. The view passed is
// the line followed by its CR LF when the text has one there, else the bare last line.
void ForEachSearchHit(std::string_view text, std::string_view term, const std::function<void(std::string_view)>& hit);

// The result text: the base file's hits, then the hits of the update text `latestData` read
// directly followed by the base text (so an update text without a final CR LF joins its last
// line with the base file's first). Each line is followed by CR LF; a post already gathered is
// not gathered again (the buffer's duplicate rule).
std::string GetLocalSearchResults(std::string_view baseText, std::string_view latestData, std::string_view term);

// The same for a category: its base file Cats/Base/<LocalNameProper>.txt (a missing file reads
// as empty) and its LatestData. `term` is the search box's text as it stands, not trimmed.
std::string GetLocalSearchResults(const LocalStore& store, const clsCats& category, std::string_view term);

} // namespace quillon
