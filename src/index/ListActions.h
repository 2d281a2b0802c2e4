#pragma once
// What lvFiles' double click and in-place title edit do with a row's record.
#include "base/Runtime.h"
#include "index/MainList.h"
#include "index/clsCats.h"
#include "service/AdminQueue.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The NFO to fetch for a double click on `row`: nothing when the row has no NFO marker. The
// post is named by RemoteId while search results are shown (no category row selected), by
// RemotePostId otherwise.
struct NfoRequest {
    std::string index;
    std::string db;
    std::string rowText;
};
std::optional<NfoRequest> NfoForDoubleClick(const MainList& list, std::size_t row, bool categorySelected);

// "." and "_" become blanks; "'", "(", ")", "Ps3Avchd Presents" and ":" go (in this order,
// letter case counting); then every word is title-cased.
std::string CleanEditedTitle(std::string_view text);

// The end of an administrator's in-place title edit (the caller stops tmrUpdate before and
// starts it after): queues "UpdateTitle" with the row's record and the trimmed title, shows the
// cleaned title as the text of the post's row and empties the chosen category's LatestData so
// its next choice fetches the update layer again. Events run on the way: the edit follows the
// post the row showed, wherever a re-sort or refill has put it (and is only queued when the
// post is no longer shown).
void EndTitleEdit(MainList& list, std::size_t row, std::string_view newText, clsCats* chosen, AdminQueue& queue,
    const Runtime& runtime);

} // namespace quillon
