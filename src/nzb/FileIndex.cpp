#include "nzb/FileIndex.h"

#include "base/FileStore.h"
#include "base/Text.h"
#include "filter/RegularExpressions.h"

#include <algorithm>
#include <filesystem>

namespace quillon {
namespace {

constexpr std::string_view kNumberMark = "number=\"";

// Splits `text` at every occurrence of `separator`; the pieces between them, first included.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace

std::string FirstRarSegmentId(std::string_view entry)
{
    if (RegexLastMatch("\\.rar|\\.r\\d", entry, true).empty())
        return {};
    if (!RegexLastMatch("\\.vol\\d", entry, true).empty())
        return {};
    const std::vector<std::string_view> pieces = SplitAt(entry, kNumberMark);
    for (std::size_t i = 1; i < pieces.size(); ++i) { // the first piece comes before any number
        const std::string_view piece = pieces[i];
        if (piece.find("</segment>") == std::string_view::npos)
            continue;
        const std::size_t quote = piece.find('"');
        if (quote == std::string_view::npos || piece.substr(0, quote) != "1")
            continue;
        const std::string_view rest = piece.substr(quote + 1); // ">" id "</segment>" ...
        const std::size_t open = rest.find('>');
        // The id ends at its own "</segment>": when segment 1 is the entry's last, the piece runs
        // on through "</segments>" and "</file>", and the last "</" would take those in.
        const std::size_t close = rest.find("</segment>");
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return {};
        std::string id = "<" + std::string(rest.substr(open + 1, close - open - 1)) + ">";
        return ReplaceAll(ReplaceAll(id, "amp;", ""), "#x26;", "");
    }
    return {};
}

std::vector<std::string> PeekList(std::string_view nzb)
{
    std::vector<std::string> ids;
    for (std::string_view piece : SplitAt(nzb, "<file ")) {
        std::string id = FirstRarSegmentId(piece);
        if (!id.empty() && id.front() == '<')
            ids.push_back(std::move(id));
    }
    return ids;
}

void AddPeekedFolder(std::vector<std::string>& folders, std::string_view peekResult)
{
    if (peekResult.find("-@-") == std::string_view::npos)
        return;
    // A result may list several entries ("path-@-size|path-@-size|"): each names its own folder.
    // Taken over the whole text, the last "\" would cut through the records before it.
    for (std::string_view record : SplitAt(peekResult, "|")) {
        const std::size_t size = record.find("-@-");
        if (size == std::string_view::npos)
            continue;
        const std::string_view path = record.substr(0, size);
        const std::size_t last = path.rfind('\\');
        if (last == std::string_view::npos)
            continue; // at the root of the archive
        std::string_view folder = path.substr(0, last);
        if (!RegexLastMatch("\\\\cd\\d", folder, true).empty()) // a disc folder: its parent
            folder = folder.substr(0, folder.rfind('\\'));
        if (folder.empty())
            continue;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.emplace_back(folder);
    }
}

std::string FileIndexText(std::string_view title, const std::vector<std::string>& folders)
{
    std::string text = "File List For ";
    text += title;
    text += "\r\n\r\nThis File List is auto generated, it may be incompete.\r\n\r\n";
    for (const std::string& folder : folders)
        text += folder + "\r\n";
    text += "\r\n";
    return text;
}

std::optional<FileIndexOutcome> CreateFileIndex(const std::optional<FileIndexPost>& post, const FetchNzbFunction& fetch,
    const ArchivePeek& peek, AdminQueue& queue, ProgramState& state, const Runtime& runtime)
{
    state.PeekResult.clear();
    if (!post || !fetch)
        return std::nullopt;
    const clsNzbListItems& item = post->item;
    // Only the document the fetch itself wrote is read, never a path named by a reply.
    const std::string path
        = fetch(item.RemoteGroupName, item.RemotePostId, item.RemoteSavePath, post->title, item.PostDate).document;
    if (path.empty())
        return std::nullopt;

    FileIndexOutcome outcome;
    state.FileIndexRunning = true;
    for (const std::string& id : PeekList(ReadWholeFile(path))) {
        runtime.Pump();
        state.PeekMessageId = id;
        state.PeekResult = peek ? peek(id) : std::string("Failed");
        AddPeekedFolder(outcome.folders, state.PeekResult);
        state.PeekResult.clear();
    }
    outcome.text = FileIndexText(post->title, outcome.folders);
    if (!outcome.folders.empty()) {
        queue.StorePostNfo(item.RemoteGroupName, item.RemotePostId, outcome.text);
        outcome.stored = true;
    }
    state.FileIndexRunning = false;
    return outcome;
}

} // namespace quillon
