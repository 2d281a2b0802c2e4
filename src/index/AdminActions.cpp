/*
 * Turns the administrators' list commands into queued service actions and local changes. Each
 * command builds payloads from the rows' items and queues them on AdminQueue. It then removes the
 * affected records from MainList and empties the chosen category's LatestData.
 */
#include "index/AdminActions.h"

#include <algorithm>

namespace quillon {

std::string DeletePayload(const clsNzbListItems& item)
{
    return JoinPayload({ item.RemoteId, item.RemoteGroupName, item.RemoteSavePath, item.RemotePostId });
}

std::size_t DeletePosts(MainList& list, std::vector<std::size_t> rows, clsCats* chosen, AdminQueue& queue,
    const std::function<void()>& pump)
{
    // The rows are sorted, duplicates dropped and out-of-range rows removed. With 10 rows, {5, 2,
    // 5, 99} becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](std::size_t row) { return row >= list.RowCount(); }), rows.end());

    // Records and their posts are taken first: events that run between rows may sort the list.
    struct Doomed {
        std::uint32_t record;
        clsNzbListItems item;
    };
    std::vector<Doomed> doomed;
    doomed.reserve(rows.size());
    for (std::size_t row : rows)
        doomed.push_back({ list.RecordIndex(row), list.Item(row) });

    // A change in this fill counter after a pump means the list was refilled while events ran.
    const std::uint64_t fills = list.Fills();
    std::vector<std::uint32_t> removed;
    removed.reserve(doomed.size());
    // The walk goes from the last row to the first, so "Delete" actions are queued in that order.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        if (pump)
            pump();
        if (list.Fills() != fills)
            return 0; // refilled: the rows no longer exist
        queue.AdminQueueAction("Delete", DeletePayload(it->item));
        removed.push_back(it->record);
    }
    // Removal is by record index, taken before the pumps, because pumped events may have re-sorted
    // the rows.
    list.RemoveRecords(removed);
    if (chosen)
        chosen->LatestData = SharedText();
    return removed.size();
}

bool DeleteAndBanPoster(MainList& list, std::optional<std::size_t> row, clsCats* chosen, AdminQueue& queue)
{
    if (!row || *row >= list.RowCount())
        return false;
    const clsNzbListItems item = list.Item(*row);
    queue.AdminQueueAction("Delete", DeletePayload(item));
    queue.AdminQueueAction("AddBannedPoster", item.PosterName);
    // The record index is read from the row before any removal.
    list.RemoveRecords({ list.RecordIndex(*row) });
    if (chosen)
        chosen->LatestData = SharedText();
    return true;
}

bool RecreateBaseFile(const clsCats* chosen, AdminQueue& queue)
{
    if (!chosen)
        return false;
    queue.AdminQueueAction("RecreateBaseFile", chosen->RemoteListName);
    return true;
}

} // namespace quillon
