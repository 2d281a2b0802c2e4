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

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

void EndTitleEdit(MainList& list, std::size_t row, std::string_view newText, clsCats* chosen, AdminQueue& queue,
    const Runtime& runtime)
{
    if (row >= list.RowCount())
        return;
    const std::string cleaned = CleanEditedTitle(newText);
    runtime.Pump();
    if (row >= list.RowCount())
        return; // the list was refilled meanwhile
    const clsNzbListItems item = list.Item(row);
    QueueUpdateTitle(queue, item.RemoteId, item.RemoteGroupName, TrimBlanks(cleaned), item.RemotePostId);
    list.SetTitle(row, cleaned);
    if (chosen)
        chosen->LatestData = SharedText();
}

} // namespace quillon
