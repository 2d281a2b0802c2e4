#pragma once
// The Download action: the selected posts of the main list become one NZB document in the Tmp
// folder, which is then handed to the user's NZB program or text viewer.
#include "index/IndexLine.h"
#include "nzb/RandomSequence.h"
#include "service/Service.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class LocalStore;

inline constexpr std::size_t kMaxCombinedItems = 25;

// What the action needs of one post: the fields of its index record and its row's text.
struct NzbPost {
    std::string PostDate;
    std::string RemotePostId;
    std::string RemoteGroupName;
    std::string RemoteSavePath;
    std::string title;
};

// The post of a main-list row: its record (the row's Tag) and its text.
NzbPost NzbPostOf(const clsNzbListItems& record, std::string title);

// The service's NZB fetch, in the order of its request: (db, index, rpath, fileName, pdate).
// Gives the document it wrote into Tmp/, or the service's reply when there is none.
using FetchNzbFunction = std::function<FetchedNzb(std::string_view db, std::string_view index, std::string_view rpath,
    std::string_view fileName, std::string_view pdate)>;

// The selection list of a list: each selected row's 1-based index in list order, followed by "|".
std::string IsMulti(std::span<const std::size_t> selectedIndexes);
// How many rows are selected, as text.
std::string MultiTotal(std::span<const std::size_t> selectedIndexes);
// The indexes a selection list names, in order (the empty last element left out; pieces that
// are not numbers are skipped).
std::vector<std::size_t> SelectionListIndexes(std::string_view selectionList);

// "Max Combined Items is 25, you have 26 items Selected."
std::string TooManyItemsMessage(std::size_t count);

// What the action does to the main list while it runs.
struct DownloadHooks {
    std::function<void()> pumpEvents; // let pending window events run once
    std::function<void(bool busy)> setBusy; // hourglass on, then off on every way out
    std::function<void(std::size_t index)> showRow; // scroll into view and repaint
    std::function<void(std::size_t index)> deselectRow;
    std::function<void(const std::string& text)> inform; // information message box, "Quillon"
    std::function<void(const std::string& path)> open; // hand the document to its program
};

enum class DownloadResult { NoCurrentItem, TooManyItems, NothingFetched, WriteFailed, Written };

struct DownloadOutcome {
    DownloadResult result = DownloadResult::NoCurrentItem;
    std::string path; // the written document, "" unless Written
    // Whether a program took the written document; the front that opens it sets this, so that
    // a document nothing could open is not left unmentioned.
    bool opened = false;
};

// One selected row: its 1-based list index and its post (nullopt when the row is gone).
struct SelectedRow {
    std::size_t index = 0;
    std::optional<NzbPost> post;
};

// Runs the action over the selected rows in list order. `currentTitle` is the text of the
// list's current item (nullopt: no current item, nothing happens); the document is named after
// it. A post whose fetch gives no document is left out silently; each fetched document is
// deleted once its entries are taken. Only a document that was written is opened.
DownloadOutcome DownloadSelectedPosts(std::span<const SelectedRow> selection,
    const std::optional<std::string>& currentTitle, const FetchNzbFunction& fetch, const LocalStore& store,
    RandomSequence& random, const DownloadHooks& hooks);

} // namespace quillon
