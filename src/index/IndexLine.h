#pragma once
// One post as the service writes it:
//   RemoteId ":" title ":" attributes              (a category's own line)
//   RemoteId "::" title ":" attributes ":" group   (a line that names its group)
// Attributes are "|"-separated and start with "|": size, (unused), post date, post id, save
// path, poster, ..., and they end with "||1" when the service holds an NFO for the post.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct IndexLineFields {
    std::string_view remoteId; // text before the first ":"
    std::string_view title; // field 1 (a title holding ":" ends at it)
    std::string_view attributes; // field 2, whole
    std::string_view size; // attribute 1
    std::string_view postDate; // attribute 3
    std::string_view postId; // attribute 4
    std::string_view savePath; // attribute 5
    std::string_view poster; // attribute 6
    std::string_view group; // field 4 of the plain ":" split, group-naming lines only
    bool namesGroup = false; // the line holds "::"
    bool hasNfo = false; // attributes end with "||1"
};

// The letters that follow a ":" somewhere in a text: index 0 stands for "#" (a digit follows),
// 1..26 for "A".."Z" (cmdAtoZ's indexes).
using LetterSet = std::array<bool, 27>;

// What follows each ":" of a line, noted while the line is parsed.
struct ColonFollowers {
    LetterSet letters {};
    std::size_t digitAt = std::string_view::npos; // offset of a ":" followed by a digit
};

// The fields of one index line; nothing when the line holds no ":", has fewer than three fields,
// attributes of fewer than seven fields, or (naming its group) fewer than five plain fields.
// `followers`, when given, collects what follows every ":" of the line, parseable or not.
std::optional<IndexLineFields> ParseIndexLine(std::string_view line, ColonFollowers* followers = nullptr);
// The same for the line of `text` that starts at `start`, found in the same pass: `lineEnd`
// receives where it ends (its CR LF, or the text's end). False where ParseIndexLine gives
// nothing; `fields` is then left in no particular state. (Reused from line to line by a fill.)
bool ParseIndexLineAt(std::string_view text, std::size_t start, std::size_t& lineEnd, IndexLineFields& fields,
    ColonFollowers* followers = nullptr);

// The record the main list keeps for each row, as text.
struct clsNzbListItems {
    std::string PostDate;
    std::string Raw; // the line exactly as received
    std::string PosterName;
    std::string RemotePostId;
    std::string RemoteGroupName; // the line's group, or the category shown
    std::string RemoteId;
    std::string RemoteSavePath;
};

clsNzbListItems MakeListItem(std::string_view line, const IndexLineFields& fields, std::string_view categoryRemoteName);

// A post date (seconds since 1970, no time zone) plus an optional offset in whole hours, as
// seconds since 1970.
long long PostDateSeconds(std::string_view postDate, int offsetHours = 0);

} // namespace quillon
