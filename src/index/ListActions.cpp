#include "index/ListActions.h"

#include "base/Text.h"

namespace quillon {

std::optional<NfoRequest> NfoForDoubleClick(const MainList& list, std::size_t row, bool categorySelected)
{
    if (row >= list.RowCount() || !list.Record(row).hasNfo)
        return std::nullopt;
    const clsNzbListItems item = list.Item(row);
    return NfoRequest { categorySelected ? item.RemotePostId : item.RemoteId, item.RemoteGroupName,
        std::string(list.Title(row)) };
}

std::string CleanEditedTitle(std::string_view text)
{
    std::string t = ReplaceAll(ReplaceAll(text, ".", " "), "_", " ");
    for (std::string_view gone : { "'", "(", ")", "Ps3Avchd Presents", ":" })
        t = ReplaceAll(t, gone, "");
    return TitleCase(t);
}

namespace {

// Where the post shown at `record` of fill `fill` is now: the same record while the rows are
// that fill's (a re-sort may have moved it), else the first row showing the same line.
std::optional<std::size_t> RowOfPost(
    const MainList& list, std::uint64_t fill, std::uint32_t record, std::string_view line)
{
    for (std::size_t row = 0; row < list.RowCount(); ++row)
        if (list.Fills() == fill ? list.RecordIndex(row) == record : list.Line(row) == line)
            return row;
    return std::nullopt;
}

} // namespace

void EndTitleEdit(MainList& list, std::size_t row, std::string_view newText, clsCats* chosen, AdminQueue& queue,
    const Runtime& runtime)
{
    if (row >= list.RowCount())
        return;
    // The edit belongs to the post, not to the row: events run below may refill or re-sort the
    // list, and the row may then show another post.
    const std::uint64_t fill = list.Fills();
    const std::uint32_t record = list.RecordIndex(row);
    const clsNzbListItems item = list.Item(row);
    const std::string cleaned = CleanEditedTitle(newText);
    runtime.Pump();
    QueueUpdateTitle(queue, item.RemoteId, item.RemoteGroupName, TrimBlanks(cleaned), item.RemotePostId);
    if (const std::optional<std::size_t> now = RowOfPost(list, fill, record, item.Raw))
        list.SetTitle(*now, cleaned);
    if (chosen)
        chosen->LatestData = SharedText();
}

} // namespace quillon
