#include "index/Fill.h"

#include "filter/RegularExpressions.h"
#include "index/Formats.h"

#include <cstring>
#include <limits>
#include <unordered_set>

namespace quillon {
namespace {

bool EqualsLowerCase(std::string_view a, std::string_view b)
{
    return EqualsIgnoreCase(a, b);
}

} // namespace

std::optional<FilledRows> FillRows(SharedText data, std::string_view categoryRemoteName, const PosterList& posters,
                                   const FillOptions& options)
{
    FilledRows out;
    out.text = data;
    out.categoryRemoteName = std::string(categoryRemoteName);
    const std::string_view text = data.view();
    const char* base = text.data();
    const std::size_t n = text.size();
    out.records.reserve(n / 160 + 16);

    std::unordered_set<std::string_view> seenPosters;
    ColonFollowers followers;
    std::size_t digitColon = std::string_view::npos;
    std::size_t counted = 0;
    std::size_t start = 0;
    while (start <= n) {
        // The next CR LF (a lone LF belongs to the line).
        std::size_t end = start;
        for (;;) {
            const void* hit = end < n ? std::memchr(base + end, '\n', n - end) : nullptr;
            if (!hit) {
                end = n;
                break;
            }
            const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            if (nl > start && base[nl - 1] == '\r') {
                end = nl - 1;
                break;
            }
            end = nl + 1;
        }
        const std::string_view line(base + start, end - start);
        const std::size_t next = end + 2;

        followers.digitAt = std::string_view::npos;
        const std::optional<IndexLineFields> fields = ParseIndexLine(line, &followers);
        if (followers.digitAt != std::string_view::npos)
            digitColon = start + followers.digitAt;
        const bool isIndexLine = fields || line.find(':') != std::string_view::npos;
        if (isIndexLine && ++counted % options.pumpEvery == 0 && options.pump && !options.pump())
            return std::nullopt;
        if (fields && line.size() <= std::numeric_limits<std::uint32_t>::max() &&
            !(options.titleFilter && options.titleFilter(fields->title)) &&
            !(options.posterFilter && !EqualsLowerCase(*options.posterFilter, fields->poster))) {
            IndexRecord r;
            r.lineStart = start;
            r.lineLength = static_cast<std::uint32_t>(line.size());
            r.titleOffset = static_cast<std::uint32_t>(fields->title.data() - line.data());
            r.titleLength = static_cast<std::uint32_t>(fields->title.size());
            r.hasNfo = fields->hasNfo;
            r.size = FieldNumber(fields->size).value_or(0.0);
            r.postDateValid = FieldNumber(fields->postDate).has_value();
            r.postSeconds = r.postDateValid ? PostDateSeconds(fields->postDate) : 0;
            out.records.push_back(r);
            if (!posters.InTag(fields->poster) && seenPosters.insert(fields->poster).second)
                out.newPosters.emplace_back(fields->poster);
        }
        if (end >= n)
            break;
        start = next;
    }

    out.dataLetters = followers.letters;
    // "#" is offered when ":[0-9]" matches the data, through the shared pattern helper; the scan
    // above has already found where.
    out.dataLetters[0] = digitColon != std::string_view::npos &&
                         !RegexLastMatch(":[0-9]", text.substr(digitColon, 2), false).empty();
    return out;
}

} // namespace quillon
