/*
 * Keeps the clipboard as a vector of lines whose last element is an empty slot: the count is the
 * size minus one, and adding fills the slot and appends a new one. Lines have the form
 * "id:title:details:...:group", and the details split further on '|'. LoadClipboard and
 * SaveClipboard keep the store's clipboard file in step with the lines, one CRLF-ended line per
 * post. ClipboardAgeText gives a post's age in whole days for display.
 */
#include "nzb/Clipboard.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "base/Numbers.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace quillon {
namespace {

std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Empty text gives one empty part and a trailing separator gives a trailing empty part; "a::b"
    // on ":" gives "a", "" and "b".
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string CollapseDoubleColons(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // Pairs collapse left to right: "a::b" gives "a:b", ":::" gives "::".
        if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':')
            ++i;
    }
    return out;
}

std::string FieldOrEmpty(const std::vector<std::string_view>& fields, std::size_t index)
{
    return index < fields.size() ? std::string(fields[index]) : std::string();
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    // Rounds toward negative infinity: FloorDiv(-1, 24) is -1, where plain division gives 0.
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --q;
    return q;
}

// hours / 24 rounded to the nearest whole number, halves to the even one.
std::int64_t DaysRoundedHalfEven(std::int64_t hours)
{
    std::int64_t days = FloorDiv(hours, 24);
    const std::int64_t rest = hours - days * 24;
    // 36 hours: 1 day with 12 left, 1 is odd, so 2; 60 hours stays 2; -12 hours floors to -1 with
    // 12 left, so 0.
    if (rest > 12 || (rest == 12 && days % 2 != 0))
        ++days;
    return days;
}

} // namespace

std::size_t ClipboardCount(const std::vector<std::string>& lines)
{
    // A vector that was never emptied counts 0 as well.
    return lines.empty() ? 0 : lines.size() - 1;
}

void EmptyClipboard(std::vector<std::string>& lines)
{
    lines.assign(1, std::string());
}

void AddToClipboard(std::vector<std::string>& lines, std::string line)
{
    if (lines.empty())
        EmptyClipboard(lines);
    lines.back() = std::move(line);
    lines.emplace_back();
}

std::vector<std::string> ClipboardPosts(const std::vector<std::string>& lines)
{
    // Leaves out the trailing empty slot.
    return { lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(ClipboardCount(lines)) };
}

std::string ClipboardLine(std::string_view raw, std::string_view remoteGroupName)
{
    std::string line(raw);
    // A line without "::" gets ":" and the group appended; one with "::" is kept as it is.
    if (raw.find("::") == std::string_view::npos)
        line.append(":").append(remoteGroupName);
    return line;
}

std::optional<ClipboardEntry> ParseClipboardLine(std::string_view line)
{
    if (line.find(':') == std::string_view::npos)
        return std::nullopt;
    const std::string collapsed = CollapseDoubleColons(line);
    // "7:Name:x|1024||1700000000|9|dir|bob:alt.bin" gives 7, Name, the details and the group
    // alt.bin; a colon inside the title shifts every later part.
    const std::vector<std::string_view> parts = Split(collapsed, ":");
    if (parts.size() < 3)
        return std::nullopt;
    ClipboardEntry entry;
    // Raw keeps the line as given, before colons are collapsed.
    entry.Raw = std::string(line);
    entry.RemoteId = std::string(parts[0]);
    entry.title = std::string(parts[1]);
    entry.details = std::string(parts[2]);
    entry.RemoteGroupName = std::string(parts.back());
    // For the example: size 1024, post date 1700000000, post id 9, save path dir, poster bob;
    // missing fields stay empty.
    const std::vector<std::string_view> fields = Split(parts[2], "|");
    entry.sizeBytes = FieldOrEmpty(fields, 1);
    entry.PostDate = FieldOrEmpty(fields, 3);
    entry.RemotePostId = FieldOrEmpty(fields, 4);
    entry.RemoteSavePath = FieldOrEmpty(fields, 5);
    entry.PosterName = FieldOrEmpty(fields, 6);
    entry.hasNfo = entry.details.size() >= 3 && entry.details.ends_with("||1");
    return entry;
}

std::string ClipboardAgeText(std::string_view postDateSeconds, std::chrono::sys_seconds serverTime)
{
    const auto postSeconds = static_cast<std::int64_t>(std::floor(Val(postDateSeconds)));
    // Whole hours since the epoch are subtracted, not seconds: a post at 10:59 seen at 11:00 is 1
    // hour old.
    const std::int64_t hours = FloorDiv(serverTime.time_since_epoch().count(), 3600) - FloorDiv(postSeconds, 3600);
    const std::int64_t days = DaysRoundedHalfEven(hours);
    std::string digits = std::to_string(days < 0 ? -days : days);
    // At least three digits: 5 gives "005", -5 gives "-005", 1234 stays "1234".
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return days < 0 ? "-" + digits : digits;
}

void LoadClipboard(std::vector<std::string>& lines, const LocalStore& store)
{
    EmptyClipboard(lines);
    std::error_code error;
    // A missing file, or one that cannot be checked, leaves the clipboard empty.
    if (!std::filesystem::is_regular_file(store.ClipboardFile(), error))
        return;
    const std::string text = ReadWholeFile(store.ClipboardFile());
    // Split on CRLF only; lines without '|', the blank piece after a final CRLF among them, are
    // dropped.
    for (std::string_view piece : Split(text, "\r\n"))
        if (piece.find('|') != std::string_view::npos)
            AddToClipboard(lines, std::string(piece));
}

bool SaveClipboard(const std::vector<std::string>& lines, const LocalStore& store)
{
    const std::size_t count = ClipboardCount(lines);
    std::error_code error;
    if (count == 0) {
        // An empty clipboard removes the file; a file already missing is not an error, so true.
        std::filesystem::remove(store.ClipboardFile(), error);
        return !error;
    }
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text.append(lines[i]).append("\r\n");
    return WriteFileAtomic(store.ClipboardFile(), text);
}

void ClearClipboard(std::vector<std::string>& lines, const LocalStore& store)
{
    std::error_code ignored;
    // Removal errors are ignored; the lines are emptied either way.
    std::filesystem::remove(store.ClipboardFile(), ignored);
    EmptyClipboard(lines);
}

} // namespace quillon
