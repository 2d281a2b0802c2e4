#pragma once
// The service's file-list reply for one post: records separated by "*"; record 0 is the post's
// information ("|"-separated: field 3 the post date in seconds since 1970, field 6 the poster);
// every later record that holds "%" is one file ("name%size").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct FileListEntry {
    std::string_view name; // exactly as received
    std::string_view size; // the size field as received (decimal bytes)
};

struct FileListReply {
    bool hasPostInfo = false; // record 0 holds at least seven fields
    std::string_view poster; // field 6 of record 0, blanks trimmed
    std::optional<std::int64_t> postDate; // field 3 of record 0, when it is a number
    std::vector<FileListEntry> files; // in reply order
};

// Nothing when the reply holds no "*" (the service's way of saying there is no list). The
// views point into `reply`.
std::optional<FileListReply> ParseFileListReply(std::string_view reply);

// A file name as the customiser shows it: "&#x34;", "&#x22;", "&#34;" and "&#22;" (in this
// order), then every "_", become a blank.
std::string clean_title(std::string_view text);

// A calendar date and time, without any time zone.
struct PCDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const PCDate&) const = default;
    // "YYYY-MM-DD HH:MM:SS"
    std::string Text() const;
};

// 1 January 1970 plus `seconds` (and `hoursOffset` hours); no time-zone conversion.
PCDate UnixToPCDate(std::int64_t seconds, int hoursOffset = 0);

} // namespace quillon
