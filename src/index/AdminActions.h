#pragma once
// The administrators' commands on the main list: Delete, Delete And Ban Poster and Recreate Base
// File. Each queues its actions and changes the local list at once, whether or not the database
// can be reached. The caller stops tmrUpdate before and starts it after.
#include "index/MainList.h"
#include "index/clsCats.h"
#include "service/AdminQueue.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// "Delete"'s payload: RemoteId | RemoteGroupName | RemoteSavePath | RemotePostId.
std::string DeletePayload(const clsNzbListItems& item);

// Delete: for each of `rows` (0-based rows of the list), from the last to the first, queues
// "Delete"; then removes those rows and empties the chosen category's LatestData. `pump` lets
// window events run between rows; a refill meanwhile ends the walk (its rows are gone). Returns
// how many rows were removed.
std::size_t DeletePosts(MainList& list, std::vector<std::size_t> rows, clsCats* chosen, AdminQueue& queue,
    const std::function<void()>& pump);

// Delete And Ban Poster on the one selected row: "Delete", then "AddBannedPoster" with its
// PosterName; the row goes. False (nothing done) without a row.
bool DeleteAndBanPoster(MainList& list, std::optional<std::size_t> row, clsCats* chosen, AdminQueue& queue);

// Recreate Base File: "RecreateBaseFile" with the chosen category's RemoteListName. False
// (nothing queued) when no category is chosen.
bool RecreateBaseFile(const clsCats* chosen, AdminQueue& queue);

} // namespace quillon
