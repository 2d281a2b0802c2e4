/*
 * Runs the Download action. Each selected row's post is fetched through a fetch function that the
 * caller supplies. Its file entries are appended to one buffer, and the fetched document is
 * deleted. The buffer is then saved as a single NZB in Tmp and handed to the open hook. All window
 * effects go through DownloadHooks, and any hook may be unset. The file also converts between
 * selected indexes and the "|"-terminated selection-list text.
 */
#include "nzb/Download.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "base/Numbers.h"
#include "nzb/NzbDocument.h"

#include <filesystem>
#include <system_error>

namespace quillon {
namespace {

// An unset hook is skipped, so a front needs to supply only the hooks it uses.
void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

template <typename Arg> void Call(const std::function<void(Arg)>& hook, Arg arg)
{
    if (hook)
        hook(arg);
}

// Clears the hourglass on every way out.
class BusyScope {
public:
    explicit BusyScope(const DownloadHooks& hooks)
        : hooks_(hooks)
    {
        Call<bool>(hooks_.setBusy, true);
    }
    ~BusyScope() { Call<bool>(hooks_.setBusy, false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const DownloadHooks& hooks_;
};

} // namespace

NzbPost NzbPostOf(const clsNzbListItems& record, std::string title)
{
    return { record.PostDate, record.RemotePostId, record.RemoteGroupName, record.RemoteSavePath, std::move(title) };
}

std::string IsMulti(std::span<const std::size_t> selectedIndexes)
{
    // Example: indexes 2 and 5 give "2|5|", and an empty selection gives "".
    std::string list;
    for (std::size_t index : selectedIndexes)
        list.append(std::to_string(index)).push_back('|');
    return list;
}

std::string MultiTotal(std::span<const std::size_t> selectedIndexes)
{
    return std::to_string(selectedIndexes.size());
}

std::vector<std::size_t> SelectionListIndexes(std::string_view selectionList)
{
    std::vector<std::size_t> indexes;
    std::size_t start = 0;
    // Only pieces ending in "|" are read, so any text after the last one is dropped. Example:
    // "2|x|0|7|9" gives 2 and 7.
    for (std::size_t bar = selectionList.find('|'); bar != std::string_view::npos;
         bar = selectionList.find('|', start)) {
        const std::string_view piece = selectionList.substr(start, bar - start);
        if (IsNumeric(piece) && Val(piece) >= 1)
            indexes.push_back(static_cast<std::size_t>(Val(piece)));
        start = bar + 1;
    }
    return indexes;
}

std::string TooManyItemsMessage(std::size_t count)
{
    return "Max Combined Items is 25, you have " + std::to_string(count) + " items Selected.";
}

DownloadOutcome DownloadSelectedPosts(std::span<const SelectedRow> selection,
    const std::optional<std::string>& currentTitle, const FetchNzbFunction& fetch, const LocalStore& store,
    RandomSequence& random, const DownloadHooks& hooks)
{
    DownloadOutcome outcome;
    // With no current item the result is NoCurrentItem, before any hook runs.
    if (!currentTitle)
        return outcome;
    Call(hooks.pumpEvents);
    // The limit is checked before the busy scope exists, so the message box is shown without the
    // hourglass.
    if (selection.size() > kMaxCombinedItems) {
        Call<const std::string&>(hooks.inform, TooManyItemsMessage(selection.size()));
        outcome.result = DownloadResult::TooManyItems;
        return outcome;
    }

    BusyScope busy(hooks);
    std::string entries;
    for (const SelectedRow& row : selection) {
        // A row whose post is gone is skipped without showRow or deselectRow.
        if (!row.post)
            continue;
        Call<std::size_t>(hooks.showRow, row.index);
        const NzbPost& post = *row.post;
        // Only the file the fetch itself wrote is read and removed; the service's reply is never
        // taken for a path.
        const FetchedNzb fetched = fetch
            ? fetch(post.RemoteGroupName, post.RemotePostId, post.RemoteSavePath, post.title, post.PostDate)
            : FetchedNzb {};
        // A fetch that wrote no document leaves its post out silently, yet the row is still
        // deselected. An error while removing the document is ignored.
        if (!fetched.document.empty()) {
            AppendNzbEntries(entries, ReadWholeFile(fetched.document));
            std::error_code ignored;
            std::filesystem::remove(fetched.document, ignored);
        }
        Call<std::size_t>(hooks.deselectRow, row.index);
    }

    if (entries.find("<file") == std::string::npos) {
        outcome.result = DownloadResult::NothingFetched;
        return outcome;
    }
    // The count passed is selection.size(), which includes the rows that were skipped or whose
    // fetch gave nothing.
    outcome.path = SaveMultiNzb(entries, selection.size(), *currentTitle, store, random);
    if (outcome.path.empty()) {
        // An empty path is never handed to a program.
        outcome.result = DownloadResult::WriteFailed;
        return outcome;
    }
    // open runs only after a non-empty path; outcome.opened is left for the front to set.
    outcome.result = DownloadResult::Written;
    Call<const std::string&>(hooks.open, outcome.path);
    return outcome;
}

} // namespace quillon
