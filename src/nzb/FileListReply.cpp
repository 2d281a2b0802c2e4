/*
 * Parses the service's file-list reply by cutting it at each "*". The first record is split at "|"
 * for the poster and post date, and every later record holding "%" becomes a name and size view
 * into the reply. The views stay valid only while the reply's storage lives. clean_title blanks
 * the quote entities and underscores of a name. UnixToPCDate turns seconds since 1970 into
 * calendar fields through the chrono civil calendar, with no time zone applied.
 */
#include "nzb/FileListReply.h"

#include "base/Text.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace quillon {
namespace {

// Field `index` of `record` split at `separator`, or nothing when there are fewer fields.
std::optional<std::string_view> Field(std::string_view record, char separator, std::size_t index)
{
    std::size_t start = 0;
    // Example: in "a|b|c", index 2 skips two separators and gives "c", while index 3 finds too few
    // separators and gives nothing. A trailing separator makes an empty last field, so "a|" at
    // index 1 gives "".
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t next = record.find(separator, start);
        if (next == std::string_view::npos)
            return std::nullopt;
        start = next + 1;
    }
    const std::size_t end = record.find(separator, start);
    return record.substr(start, end == std::string_view::npos ? record.size() - start : end - start);
}

std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    text = TrimBlanks(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading "+", and an out-of-range value sets an error. Any text after the
    // digits also counts as a failure.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<FileListReply> ParseFileListReply(std::string_view reply)
{
    // A reply that is only "*" still parses: it gives an empty first record and no files.
    if (reply.find('*') == std::string_view::npos)
        return std::nullopt;
    FileListReply parsed;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t star = reply.find('*', start);
        const std::string_view record
            = reply.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start);
        if (first) {
            first = false;
            // If field 6 exists, the record has at least seven fields, so field 3 exists too and
            // both dereferences hold.
            if (Field(record, '|', 6)) {
                parsed.hasPostInfo = true;
                // Only the poster is trimmed; a post date that is not a number leaves postDate
                // empty while hasPostInfo stays true.
                parsed.poster = TrimBlanks(*Field(record, '|', 6));
                parsed.postDate = WholeNumber(*Field(record, '|', 3));
            }
        } else if (const std::size_t percent = record.find('%'); percent != std::string_view::npos) {
            const std::size_t sizeEnd = record.find('%', percent + 1);
            parsed.files.push_back({ record.substr(0, percent),
                record.substr(
                    percent + 1, sizeEnd == std::string_view::npos ? std::string_view::npos : sizeEnd - percent - 1) });
        }
        // The text after the final "*" is handled as the last record, so an empty record there is
        // still examined.
        if (star == std::string_view::npos)
            break;
        start = star + 1;
    }
    return parsed;
}

std::string clean_title(std::string_view text)
{
    static constexpr std::string_view kEntities[] = { "&#x34;", "&#x22;", "&#34;", "&#22;" };
    std::string out(text);
    for (std::string_view entity : kEntities) {
        if (out.find(entity) == std::string::npos)
            continue;
        std::string replaced;
        replaced.reserve(out.size());
        std::size_t from = 0;
        for (std::size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, from)) {
            // Each occurrence becomes one blank. The scan resumes after the replaced entity, so
            // text that joins up around a replacement is not searched again in this pass.
            replaced.append(out, from, at - from).push_back(' ');
            from = at + entity.size();
        }
        replaced.append(out, from);
        out = std::move(replaced);
    }
    for (char& c : out)
        if (c == '_')
            c = ' ';
    return out;
}

std::string PCDate::Text() const
{
    char text[40];
    // "%04d" zero-pads years below 1000; wider or negative years widen the text, and snprintf
    // keeps it within the 40 bytes.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

PCDate UnixToPCDate(std::int64_t seconds, int hoursOffset)
{
    using namespace std::chrono;
    // The offset is added before the split into date and time, so 0 seconds with an offset of -1
    // gives 1969-12-31 23:00:00.
    const sys_seconds at { std::chrono::seconds(seconds + static_cast<std::int64_t>(hoursOffset) * 3600) };
    // floor, unlike truncation, moves a negative time to the earlier day, so the time of day stays
    // between 0 and 86399 seconds.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(at - day);
    return { static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()) };
}

} // namespace quillon
