#pragma once
// The post customiser: what one post holds, file by file, each file's kind, the totals, the check
// boxes, and the custom NZB of the checked files. Both the window and quillon-cli drive this.
#include "index/IndexLine.h"
#include "nzb/Download.h"
#include "nzb/FileListReply.h"
#include "nzb/RandomSequence.h"
#include "peek/PeekConnection.h"
#include "service/Service.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class LocalStore;

inline constexpr std::string_view kFileListError = "Error Retrieving a file List.";
inline constexpr std::string_view kCustomNzbError = "Unable To Creat Custom Nzb File.";
inline constexpr std::string_view kCustomNzbSuffix = " (C).Nzb";

// One file row (the row's record): the name and size exactly as received, the file kind, and
// whether its check box is ticked. The views point into the reply the customiser keeps.
struct clsCustomListviewItem {
    std::string_view name;
    std::string_view Size;
    double bytes = 0;
    int iconid = 0;
    bool checked = false;
};

// A kind joins the kind list (each number followed by "|", in order of first appearance) unless
// the list already holds its number followed by "|" somewhere (a plain substring test).
void AddKindToList(std::string& kindList, int kind);

// One filter picture: the image it shows, its tooltip and its Tag (a kind number, or "clear").
struct FilterPicture {
    int image = 0;
    std::string tooltip;
    std::string tag;
};
inline constexpr int kClearPictureImage = 147;
// The pictures for a kind list: one per kind (image 100 + kind), then the "clear" picture.
// An empty kind list gives none.
std::vector<FilterPicture> FillImageFilter(std::string_view kindList);

// What the "Custom Nzb Info" frame shows and whether "Export" is enabled.
struct CustomSelection {
    std::size_t count = 0;
    double bytes = 0;
    bool exportEnabled = false;
    std::string countText; // lblCustomTotalFiles: "" with nothing checked
    std::string sizeText; // lblCustomFileSize: "" with nothing checked
};

// "Rar Peek" is offered for a row whose text, from its last "." on, matches "\.r(\d+|ar)" (any
// letter case), or else whose kind is 17. A text without "." is judged by its kind alone.
bool RarPeekEnabled(std::string_view rowText, int kind);

// The post whose files are shown: what the requests need of its main-list row.
struct CustomiserPost {
    std::string RemoteId;
    std::string RemoteGroupName;
    bool byPostId = false; // the row's raw line holds "::": the list is asked for by post id
    NzbPost nzb; // for the NZB fetch; nzb.title is the row's text
};
CustomiserPost CustomiserPostOf(const clsNzbListItems& record, std::string title);

// The file-list request for the post (FetchListByPostId.php or FetchList.php).
std::string FetchFileList(const ServiceContext& ctx, const CustomiserPost& post);

class PostCustomiser {
public:
    // DisplayInCustomiser: rows, totals, kind list, poster and date from the reply. False (and
    // nothing shown) for a reply without "*".
    bool DisplayInCustomiser(std::string reply);

    std::size_t RowCount() const { return rows_.size(); }
    const clsCustomListviewItem& Row(std::size_t row) const { return rows_.at(row); }
    // The row's text: the cleaned name.
    std::string ShownName(std::size_t row) const;
    // The row's second column.
    std::string SizeColumnText(std::size_t row) const;

    const std::string& KindList() const { return kindList_; }
    double DataTotal() const { return dataTotal_; }
    double Par2Total() const { return par2Total_; }
    std::string DataTotalText() const;
    std::string Par2TotalText() const;
    // lblPoster and lblUsenetDate; "" when record 0 has fewer than seven fields (or no date).
    std::string PosterText() const;
    std::optional<PCDate> UsenetDate() const;
    std::string UsenetDateText() const;

    // The check boxes. Out-of-range rows are ignored.
    void SetChecked(std::size_t row, bool checked);
    void Toggle(std::size_t row);
    void CheckAll();
    void ClearAll();
    void Flip();
    // A filter picture's click: exactly the rows of that kind checked ("clear": none).
    void CheckOnlyKind(std::string_view tag);
    std::vector<std::size_t> CheckedRows() const; // 0-based, in list order

    // refresh_custom_list_selected_size
    CustomSelection refresh_custom_list_selected_size() const;

private:
    std::string reply_;
    std::vector<clsCustomListviewItem> rows_;
    std::string kindList_;
    double dataTotal_ = 0;
    double par2Total_ = 0;
    FileListReply info_;
};

struct CustomNzbHooks {
    std::function<void(bool busy)> setBusy; // hourglass on, then off on every way out
    std::function<void(const std::string& text)> critical; // critical message box, "Quillon"
};

// HandleCreateCutomNzb: fetches the post's NZB, keeps its first file entry and the entry of
// every checked row (row n is the n-th entry; the first entry is never written twice), unchecks
// those rows and writes "<title> (C).Nzb" into Tmp with the marker entry, as the Download action
// writes its documents. Returns the path, or "" when nothing was written.
std::string HandleCreateCutomNzb(PostCustomiser& customiser, const NzbPost& post, const FetchNzbFunction& fetch,
    const LocalStore& store, RandomSequence& random, const CustomNzbHooks& hooks = {});

// FillListView: asks the service for the post's file list and shows it. False when the reply
// is no list (the caller says kFileListError and closes the window).
bool FillListView(PostCustomiser& customiser, const ServiceContext& ctx, const CustomiserPost& post);

// "Rar Peek" on file `fileNumber` (1-based, the customiser's row + 1) of a post, and quillon-cli's
// peek: the post's NZB fetched through the service (it stays in Tmp), then `peek` on the first
// segment of that file. The caller shows a listing (IsPeekListing); the peek has reported
// anything else already.
PostPeekOutcome PeekFileOfPost(const ServiceContext& ctx, const NzbPost& post, int fileNumber, const MessagePeek& peek);

// "Export": the custom NZB of the checked rows, fetched through the service and written into
// Tmp; a written document is handed to `open`. Returns the path, or "".
std::string ExportCustomNzb(PostCustomiser& customiser, const ServiceContext& ctx, const CustomiserPost& post,
    RandomSequence& random, const CustomNzbHooks& hooks, const std::function<void(const std::string& path)>& open);

} // namespace quillon
