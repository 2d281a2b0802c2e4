/*
 * Builds the post customiser's model from a service file-list reply and turns the checked rows
 * into a custom NZB document. DisplayInCustomiser keeps the reply and rebuilds the rows, whose
 * name and size views point into it, along with the kind list and the data and par2 totals. The
 * check-box methods then only flip each row's checked flag. HandleCreateCutomNzb fetches the
 * post's NZB, cuts it into file entries with EntryPieces, picks the entry for each checked row by
 * position and writes the result into Tmp, unchecking those rows. Row indexes refer to the rows of
 * the last reply that was shown.
 */
#include "nzb/Customiser.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "filter/RegularExpressions.h"
#include "index/Formats.h"
#include "nzb/FileKind.h"
#include "nzb/NzbDocument.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace quillon {
namespace {

// Each file entry of an NZB document begins with this text; EntryPieces splits on it, and
// HandleCreateCutomNzb puts it back in front of every entry it keeps.
constexpr std::string_view kEntryStart = "<file ";
// The closing comment is cut off the piece it falls in, so it is not copied along with the last
// entry that is kept.
constexpr std::string_view kGeneratedMark = "<!-- Generated ";
// A custom NZB name longer than this many bytes is refused and nothing is written.
constexpr std::size_t kMaxFileNameBytes = 255;

// A size field that FieldNumber cannot read counts as 0 bytes, so one bad field lowers a total
// instead of rejecting the list.
double SizeValue(std::string_view size)
{
    const std::optional<double> value = FieldNumber(size);
    return value ? *value : 0;
}

// clean_title changes a name's kind only through the entities: "_" and "''" are treated alike
// by the kind rule whether cleaned or not, so most names are classified without a copy.
int KindOfReceivedName(std::string_view name)
{
    if (name.find("&#") == std::string_view::npos)
        return get_fileview_icon(name);
    return get_fileview_icon(clean_title(name));
}

// Turns the busy hook on when constructed and off when destroyed, so every return from
// HandleCreateCutomNzb clears it. It holds a reference, so the hooks must outlive the scope.
class BusyScope {
public:
    explicit BusyScope(const CustomNzbHooks& hooks)
        : hooks_(hooks)
    {
        if (hooks_.setBusy)
            hooks_.setBusy(true);
    }
    ~BusyScope()
    {
        if (hooks_.setBusy)
            hooks_.setBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const CustomNzbHooks& hooks_;
};

// The document's file entries, piece n (from 1) being the n-th entry without its "<file ";
// the closing comment is cut off the piece that holds it.
std::vector<std::string_view> EntryPieces(std::string_view document)
{
    std::vector<std::string_view> pieces;
    std::size_t start = document.find(kEntryStart);
    if (start == std::string_view::npos)
        return pieces;
    pieces.push_back(document.substr(0, start)); // piece 0: what stands before the first entry
    while (start != std::string_view::npos) {
        start += kEntryStart.size();
        const std::size_t next = document.find(kEntryStart, start);
        std::string_view piece = document.substr(start, next == std::string_view::npos ? next : next - start);
        if (const std::size_t comment = piece.find(kGeneratedMark); comment != std::string_view::npos)
            piece = piece.substr(0, comment);
        pieces.push_back(piece);
        start = next;
    }
    return pieces;
}

bool IsPlainFileName(std::string_view name)
{
    // Refuses names that are empty, longer than 255 bytes, or hold "/" or NUL, so the written file
    // is a single name directly inside Tmp.
    return !name.empty() && name.size() <= kMaxFileNameBytes && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace

void AddKindToList(std::string& kindList, int kind)
{
    const std::string entry = std::to_string(kind) + "|";
    if (kindList.find(entry) == std::string::npos)
        kindList += entry;
}

// Reads each piece up to a "|"; any text after the last "|" is ignored. For "3|17|" it gives
// images 103 and 117, tagged "3" and "17", then the clear picture.
std::vector<FilterPicture> FillImageFilter(std::string_view kindList)
{
    std::vector<FilterPicture> pictures;
    if (kindList.empty())
        return pictures;
    std::size_t start = 0;
    for (std::size_t bar = kindList.find('|'); bar != std::string_view::npos; bar = kindList.find('|', start)) {
        const std::string_view kind = kindList.substr(start, bar - start);
        pictures.push_back({ 100 + static_cast<int>(Val(kind)), "Double Click To Select All", std::string(kind) });
        start = bar + 1;
    }
    pictures.push_back({ kClearPictureImage, "Click To Clear Selections", "clear" });
    return pictures;
}

bool RarPeekEnabled(std::string_view rowText, int kind)
{
    // Only the tail from the last "." is tested, so "x.part1.rar" is judged on ".rar" and "x.r01"
    // on ".r01"; a dot earlier in the name does not count.
    const std::size_t dot = rowText.rfind('.');
    if (dot != std::string_view::npos && !RegexLastMatch("\\.r(\\d+|ar)", rowText.substr(dot), true).empty())
        return true;
    return kind == kKindArchive;
}

CustomiserPost CustomiserPostOf(const clsNzbListItems& record, std::string title)
{
    // byPostId is true when the raw line holds "::", and it makes FetchFileList use
    // FetchListByPostId.
    return { record.RemoteId, record.RemoteGroupName, Contains(record.Raw, "::"), NzbPostOf(record, std::move(title)) };
}

PostPeekOutcome PeekFileOfPost(const ServiceContext& ctx, const NzbPost& post, int fileNumber, const MessagePeek& peek)
{
    // The NZB is fetched only when PeekPostFile calls this lambda. The lambda captures ctx and
    // post by reference, so it is valid only during this call.
    const auto fetchNzbPath = [&] {
        return FetchNzb(ctx, post.RemoteGroupName, post.RemotePostId, post.RemoteSavePath, post.title, post.PostDate)
            .document;
    };
    return PeekPostFile(fetchNzbPath, fileNumber, peek);
}

std::string FetchFileList(const ServiceContext& ctx, const CustomiserPost& post)
{
    return post.byPostId ? FetchListByPostId(ctx, post.RemoteId, post.RemoteGroupName)
                         : FetchList(ctx, post.RemoteId, post.RemoteGroupName);
}

bool PostCustomiser::DisplayInCustomiser(std::string reply)
{
    // A reply without "*" returns here, before anything is cleared, so the previous rows, totals
    // and kind list stay as they were.
    if (reply.find('*') == std::string::npos)
        return false;
    // The rows' views point into the customiser's own copy of the reply.
    reply_ = std::move(reply);
    info_ = std::move(*ParseFileListReply(reply_));
    // Everything taken from the previous reply is reset here, so a second reply never adds to the
    // old totals or kinds.
    rows_.clear();
    rows_.reserve(info_.files.size());
    kindList_.clear();
    dataTotal_ = 0;
    par2Total_ = 0;
    // One bit per kind from 0 to 63 that has already been seen. Kinds outside that range go to
    // AddKindToList every time, and its own substring test decides whether they are added.
    std::uint64_t kindsMet = 0;
    for (const FileListEntry& file : info_.files) {
        clsCustomListviewItem row;
        row.name = file.name;
        row.Size = file.size;
        row.bytes = SizeValue(file.size);
        row.iconid = KindOfReceivedName(file.name);
        // A kind met before was settled then (added, or found in the list): only new kinds are
        // put through the list's substring test.
        if (row.iconid < 0 || row.iconid >= 64 || !(kindsMet & (std::uint64_t { 1 } << row.iconid))) {
            AddKindToList(kindList_, row.iconid);
            if (row.iconid >= 0 && row.iconid < 64)
                kindsMet |= std::uint64_t { 1 } << row.iconid;
        }
        (row.iconid == 15 ? par2Total_ : dataTotal_) += row.bytes;
        rows_.push_back(row);
    }
    return true;
}

std::string PostCustomiser::ShownName(std::size_t row) const
{
    // Cleans the name on every call while the stored name stays as received. rows_.at throws for
    // an out-of-range row, unlike the check-box methods, which ignore it.
    return clean_title(rows_.at(row).name);
}

std::string PostCustomiser::SizeColumnText(std::size_t row) const
{
    return SizeText(rows_.at(row).bytes);
}

std::string PostCustomiser::DataTotalText() const
{
    return SizeText(dataTotal_);
}

std::string PostCustomiser::Par2TotalText() const
{
    return SizeText(par2Total_);
}

std::string PostCustomiser::PosterText() const
{
    return std::string(info_.poster);
}

std::optional<PCDate> PostCustomiser::UsenetDate() const
{
    // A reply with no date gives nullopt, which UsenetDateText turns into an empty string.
    if (!info_.postDate)
        return std::nullopt;
    return UnixToPCDate(*info_.postDate, 0);
}

std::string PostCustomiser::UsenetDateText() const
{
    const std::optional<PCDate> date = UsenetDate();
    return date ? date->Text() : std::string();
}

void PostCustomiser::SetChecked(std::size_t row, bool checked)
{
    if (row < rows_.size())
        rows_[row].checked = checked;
}

void PostCustomiser::Toggle(std::size_t row)
{
    if (row < rows_.size())
        rows_[row].checked = !rows_[row].checked;
}

void PostCustomiser::CheckAll()
{
    for (clsCustomListviewItem& row : rows_)
        row.checked = true;
}

void PostCustomiser::ClearAll()
{
    for (clsCustomListviewItem& row : rows_)
        row.checked = false;
}

void PostCustomiser::Flip()
{
    for (clsCustomListviewItem& row : rows_)
        row.checked = !row.checked;
}

void PostCustomiser::CheckOnlyKind(std::string_view tag)
{
    // Compares the row's kind as decimal text with the tag, so the tag "clear" matches no row and
    // unchecks everything.
    for (clsCustomListviewItem& row : rows_)
        row.checked = std::to_string(row.iconid) == tag;
}

std::vector<std::size_t> PostCustomiser::CheckedRows() const
{
    std::vector<std::size_t> checked;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].checked)
            checked.push_back(row);
    return checked;
}

CustomSelection PostCustomiser::refresh_custom_list_selected_size() const
{
    CustomSelection selection;
    for (const clsCustomListviewItem& row : rows_) {
        if (row.checked) {
            ++selection.count;
            selection.bytes += row.bytes;
        }
    }
    // The count and byte total are always filled in; the texts and exportEnabled keep their empty
    // defaults when nothing is checked.
    if (selection.count > 0) {
        selection.exportEnabled = true;
        selection.countText = std::to_string(selection.count);
        selection.sizeText = SizeText(selection.bytes);
    }
    return selection;
}

std::string HandleCreateCutomNzb(PostCustomiser& customiser, const NzbPost& post, const FetchNzbFunction& fetch,
    const LocalStore& store, RandomSequence& random, const CustomNzbHooks& hooks)
{
    // Created first, so the busy indicator is cleared on every return below, including the empty
    // ones.
    BusyScope busy(hooks);
    // Only the document the fetch itself wrote is read and removed, never a path named by a reply.
    const std::string fetched = fetch
        ? fetch(post.RemoteGroupName, post.RemotePostId, post.RemoteSavePath, post.title, post.PostDate).document
        : std::string();
    // An unset fetch, or a fetch that wrote no document, gets the critical message. The later
    // failures return "" without any message.
    if (fetched.empty()) {
        if (hooks.critical)
            hooks.critical(std::string(kCustomNzbError));
        return {};
    }
    const std::string document = ReadWholeFile(fetched);
    std::error_code removeError;
    // The fetched document is removed as soon as it is read; if removing it fails, nothing is
    // written.
    std::filesystem::remove(fetched, removeError);
    if (removeError)
        return {};

    // Row n takes piece n + 1, so row 0 and the always-kept first entry are the same file.
    // Example: with only row 2 checked, the output still holds entries 1 and 3.
    const std::vector<std::string_view> pieces = EntryPieces(document);
    if (pieces.size() < 2)
        return {}; // no file entry at all
    // The post's first entry is always part of the document; a checked first row adds nothing
    // more, so no entry is ever written twice.
    std::string entries(kEntryStart);
    entries.append(pieces[1]);
    for (std::size_t row : customiser.CheckedRows()) {
        const std::size_t entry = row + 1;
        // A row index beyond the document's entries stops the export, and no file is written.
        if (entry >= pieces.size())
            return {}; // the list names more files than the document holds
        if (entry != 1)
            entries.append(kEntryStart).append(pieces[entry]);
        // Each row whose entry was taken is unchecked as the loop goes.
        customiser.SetChecked(row, false);
    }

    // The name is built from the post's title as given, which is why it is checked before any
    // document is built.
    const std::string fileName = post.title + std::string(kCustomNzbSuffix);
    if (!IsPlainFileName(fileName))
        return {};
    const std::optional<std::string> written = BuildNzbDocument(entries, random);
    // BuildNzbDocument takes the random sequence; nullopt means no document, and the export
    // returns "".
    if (!written)
        return {};
    const std::filesystem::path path = store.TmpDir() / fileName;
    // The path is returned only when WriteFileAtomic reports success; otherwise the result is "".
    return WriteFileAtomic(path, *written) ? path.string() : std::string();
}

bool FillListView(PostCustomiser& customiser, const ServiceContext& ctx, const CustomiserPost& post)
{
    return customiser.DisplayInCustomiser(FetchFileList(ctx, post));
}

std::string ExportCustomNzb(PostCustomiser& customiser, const ServiceContext& ctx, const CustomiserPost& post,
    RandomSequence& random, const CustomNzbHooks& hooks, const std::function<void(const std::string& path)>& open)
{
    // Wraps FetchNzb as a FetchNzbFunction. It captures ctx by reference and is used only within
    // this call.
    const FetchNzbFunction fetch
        = [&ctx](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
              std::string_view pdate) { return FetchNzb(ctx, db, index, rpath, fileName, pdate); };
    std::string path = HandleCreateCutomNzb(customiser, post.nzb, fetch, ctx.store, random, hooks);
    // open is called only with a non-empty path, and only when it is set.
    if (!path.empty() && open)
        open(path);
    return path;
}

} // namespace quillon
