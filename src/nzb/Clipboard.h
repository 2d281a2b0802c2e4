#pragma once
// The clipboard: posts the user collects across categories and runs. In memory it is the
// program-wide list `ClipboardLines`, which always ends with one empty slot; between runs it is
// cBoard.txt in the program folder, one line per post, CR LF after each.
//
// The file stays on disk while the program runs and is only replaced by a complete new one (or
// removed when the clipboard is saved empty or cleared), so a run that ends without saving -
// a crash, a killed process - still finds the clipboard of the last save at the next start.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class LocalStore;

// Number of posts: the index of the empty last slot (0 for an empty list or one without slot).
std::size_t ClipboardCount(const std::vector<std::string>& lines);
// Back to the one empty slot.
void EmptyClipboard(std::vector<std::string>& lines);
// Writes `line` into the empty slot and appends a new empty slot.
void AddToClipboard(std::vector<std::string>& lines, std::string line);
// The posts, without the empty slot.
std::vector<std::string> ClipboardPosts(const std::vector<std::string>& lines);

// A post's clipboard line: its raw index line, then ":" and its group, unless the raw line has
// its own group already (it holds "::"), in which case the raw line alone.
std::string ClipboardLine(std::string_view raw, std::string_view remoteGroupName);

// A clipboard line read back. The line is split at ":" after every "::" became ":"; a title
// that holds ":" shifts the parts, as nothing is escaped.
struct ClipboardEntry {
    std::string Raw; // the whole clipboard line
    std::string RemoteId;
    std::string title;
    std::string details; // "|"-separated detail fields
    std::string sizeBytes;
    std::string PostDate;
    std::string RemotePostId;
    std::string RemoteSavePath;
    std::string PosterName;
    std::string RemoteGroupName; // the last ":" part
    bool hasNfo = false; // details end with "||1"
};
// Nothing for a line without ":" or with fewer than three parts.
std::optional<ClipboardEntry> ParseClipboardLine(std::string_view line);

// The "Age" cell: whole hour boundaries from the post date (seconds since 1970) to the service
// clock, divided by 24 and rounded to the nearest day (halves to even), at least three digits.
std::string ClipboardAgeText(std::string_view postDateSeconds, std::chrono::sys_seconds serverTime);

// Empties `lines` and reads cBoard.txt into it: every CR LF piece holding "|" is a post, in
// file order. The file is left in place.
void LoadClipboard(std::vector<std::string>& lines, const LocalStore& store);
// Replaces cBoard.txt by the posts (written beside and renamed); an empty clipboard removes it.
// False when the file could not be written or removed.
bool SaveClipboard(const std::vector<std::string>& lines, const LocalStore& store);
// "Clear Clipboard": removes cBoard.txt and empties `lines`.
void ClearClipboard(std::vector<std::string>& lines, const LocalStore& store);

} // namespace quillon
