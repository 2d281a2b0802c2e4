#include "index/IndexLine.h"

#include "index/Formats.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace {

constexpr std::size_t kKept = 8;
constexpr std::size_t kKeptBars = 24;

// The line's ":" and "|" positions (the first few of each kept), in one pass over it.
struct Colons {
    std::size_t at[kKept];
    std::size_t count = 0;
    bool doubled = false; // "::" somewhere
    std::size_t last = 0;
    std::size_t bar[kKeptBars];
    std::size_t bars = 0;
};

inline void OnColon(std::string_view line, std::size_t p, Colons& colons, ColonFollowers* followers)
{
    if (colons.count > 0 && colons.last + 1 == p)
        colons.doubled = true;
    colons.last = p;
    if (colons.count < kKept)
        colons.at[colons.count] = p;
    ++colons.count;
    if (followers && p + 1 < line.size()) {
        const char next = line[p + 1];
        if (next >= 'A' && next <= 'Z')
            followers->letters[static_cast<std::size_t>(next - 'A' + 1)] = true;
        else if (next >= '0' && next <= '9') {
            followers->letters[0] = true;
            followers->digitAt = p;
        }
    }
}

inline void OnBar(std::size_t p, Colons& colons)
{
    if (colons.bars < kKeptBars)
        colons.bar[colons.bars] = p;
    ++colons.bars;
}

// The marks of one block of a line (`rest` from offset `i`), given as bit masks of the
// block's ":", "|" and LF bytes. Returns where the line ends (its CR) when the block holds the
// end, npos otherwise; marks after the end are left alone.
inline std::size_t TakeBlockMarks(std::string_view rest, std::size_t i, std::uint32_t colonMask, std::uint32_t barMask,
    std::uint32_t feedMask, Colons& colons, ColonFollowers* followers)
{
    std::size_t end = std::string_view::npos;
    while (feedMask) {
        const std::size_t p = i + static_cast<std::size_t>(__builtin_ctz(feedMask));
        if (p > 0 && rest[p - 1] == '\r') {
            end = p - 1;
            const std::uint32_t keep = p - 1 > i ? (std::uint32_t { 1 } << (p - 1 - i)) - 1 : 0u; // before the CR
            colonMask &= keep;
            barMask &= keep;
            break;
        }
        feedMask &= feedMask - 1;
    }
    while (colonMask) {
        OnColon(rest, i + static_cast<std::size_t>(__builtin_ctz(colonMask)), colons, followers);
        colonMask &= colonMask - 1;
    }
    while (barMask) {
        OnBar(i + static_cast<std::size_t>(__builtin_ctz(barMask)), colons);
        barMask &= barMask - 1;
    }
    return end;
}

void ScanColons(std::string_view line, Colons& colons, ColonFollowers* followers)
{
    const char* base = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: most blocks hold neither character.
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i bar = _mm_set1_epi8('|');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        TakeBlockMarks(line, i, static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, colon))),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, bar))), 0, colons, followers);
    }
#endif
    for (; i < n; ++i) {
        if (base[i] == ':')
            OnColon(line, i, colons, followers);
        else if (base[i] == '|')
            OnBar(i, colons);
    }
}

// The same for the bytes of `rest` from `i` on, one at a time; the line's end, or rest's size.
inline std::size_t TakeByteMarks(std::string_view rest, std::size_t i, Colons& colons, ColonFollowers* followers)
{
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == ':')
            OnColon(rest, i, colons, followers);
        else if (c == '|')
            OnBar(i, colons);
        else if (c == '\n' && i > 0 && rest[i - 1] == '\r')
            return i - 1;
    }
    return rest.size();
}

// Scans `text` from `start` to the next CR LF (a lone LF belongs to the line), collecting the
// line's marks on the way; returns the line's end (the CR, or the text's end).
std::size_t ScanToLineEnd(std::string_view text, std::size_t start, Colons& colons, ColonFollowers* followers)
{
    const std::string_view rest = text.substr(start);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; i + 16 <= rest.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + i));
        const std::size_t end
            = TakeBlockMarks(rest, i, static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, colon))),
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, bar))),
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed))), colons, followers);
        if (end != std::string_view::npos)
            return start + end;
    }
#endif
    return start + TakeByteMarks(rest, i, colons, followers);
}

#if defined(__x86_64__)
// The same 32 bytes at a time, where the processor has the instructions for it.
__attribute__((target("avx2"))) std::size_t ScanToLineEndAvx2(
    std::string_view text, std::size_t start, Colons& colons, ColonFollowers* followers)
{
    const std::string_view rest = text.substr(start);
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i bar = _mm256_set1_epi8('|');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    std::size_t i = 0;
    for (; i + 32 <= rest.size(); i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rest.data() + i));
        const std::size_t end = TakeBlockMarks(rest, i,
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, colon))),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, bar))),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, lineFeed))), colons, followers);
        if (end != std::string_view::npos)
            return start + end;
    }
    return start + TakeByteMarks(rest, i, colons, followers);
}
#endif

using LineScan = std::size_t (*)(std::string_view, std::size_t, Colons&, ColonFollowers*);

LineScan ChosenLineScan()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return ScanToLineEndAvx2;
#endif
    return ScanToLineEnd;
}

struct Attributes {
    std::string_view field[7];
    bool complete = false; // at least seven fields
};

Attributes SplitAttributes(std::string_view attrs)
{
    Attributes out;
    std::size_t start = 0;
    for (int i = 0; i < 7; ++i) {
        const std::size_t bar = attrs.find('|', start);
        if (bar == std::string_view::npos) {
            out.field[i] = attrs.substr(start);
            out.complete = (i == 6);
            return out;
        }
        out.field[i] = attrs.substr(start, bar - start);
        start = bar + 1;
    }
    out.complete = true;
    return out;
}

// The attribute fields from the bar positions the scan kept; the text search when it kept too few.
Attributes AttributesOf(std::string_view line, std::string_view attrs, const Colons& colons)
{
    const auto begin = static_cast<std::size_t>(attrs.data() - line.data());
    const std::size_t end = begin + attrs.size();
    Attributes out;
    std::size_t field = 0;
    std::size_t start = begin;
    std::size_t k = 0;
    while (k < colons.bars && k < kKeptBars && colons.bar[k] < begin)
        ++k;
    for (; k < colons.bars && field < 7; ++k) {
        if (k >= kKeptBars)
            return SplitAttributes(attrs);
        const std::size_t p = colons.bar[k];
        if (p >= end)
            break;
        out.field[field++] = std::string_view(line.data() + start, p - start); // start <= p < end
        start = p + 1;
    }
    if (field < 7) {
        out.field[field] = std::string_view(line.data() + start, end - start);
        out.complete = field == 6;
    } else {
        out.complete = true;
    }
    return out;
}

// Field `index` of `line` split at every ":", with the colon positions already known.
std::string_view PlainField(std::string_view line, const Colons& colons, std::size_t index)
{
    const std::size_t start = colons.at[index - 1] + 1;
    const std::size_t end = index < colons.count ? colons.at[index] : line.size();
    return line.substr(start, end - start);
}

} // namespace

namespace {

bool FieldsInto(std::string_view line, const Colons& colons, IndexLineFields& f);

} // namespace

std::optional<IndexLineFields> ParseIndexLine(std::string_view line, ColonFollowers* followers)
{
    Colons colons;
    ScanColons(line, colons, followers);
    IndexLineFields fields;
    return FieldsInto(line, colons, fields) ? std::optional<IndexLineFields>(fields) : std::nullopt;
}

bool ParseIndexLineAt(
    std::string_view text, std::size_t start, std::size_t& lineEnd, IndexLineFields& fields, ColonFollowers* followers)
{
    static const LineScan scan = ChosenLineScan();
    Colons colons;
    lineEnd = scan(text, start, colons, followers);
    return FieldsInto(std::string_view(text.data() + start, lineEnd - start), colons, fields);
}

namespace {

// Every field of `f` is written when the line parses.
bool FieldsInto(std::string_view line, const Colons& colons, IndexLineFields& f)
{
    if (colons.count == 0)
        return false;
    f.remoteId = line.substr(0, colons.at[0]);
    f.namesGroup = colons.doubled;

    if (!f.namesGroup) {
        if (colons.count < 2)
            return false;
        f.title = PlainField(line, colons, 1);
        f.attributes = PlainField(line, colons, 2);
        f.group = {};
    } else {
        // Every "::" (left to right, not overlapping) reads as one ":". The first three
        // separators bound fields 1 and 2; they use at most six of the kept positions.
        std::size_t sepStart[3];
        std::size_t sepEnd[3];
        std::size_t seps = 0;
        for (std::size_t i = 0; seps < 3 && i < colons.count && i < kKept;) {
            const std::size_t p = colons.at[i];
            const bool pair = i + 1 < colons.count && i + 1 < kKept && colons.at[i + 1] == p + 1;
            sepStart[seps] = p;
            sepEnd[seps] = p + (pair ? 2 : 1);
            ++seps;
            i += pair ? 2 : 1;
        }
        if (seps < 2)
            return false;
        const std::size_t titleEnd = sepStart[1];
        const std::size_t attrsEnd = seps > 2 ? sepStart[2] : line.size();
        f.title = line.substr(sepEnd[0], titleEnd - sepEnd[0]);
        f.attributes = line.substr(sepEnd[1], attrsEnd - sepEnd[1]);
        if (colons.count < 4)
            return false; // no field 4 to take the group from
        f.group = PlainField(line, colons, 4);
    }

    const Attributes attrs = AttributesOf(line, f.attributes, colons);
    if (!attrs.complete)
        return false;
    f.size = attrs.field[1];
    f.postDate = attrs.field[3];
    f.postId = attrs.field[4];
    f.savePath = attrs.field[5];
    f.poster = attrs.field[6];
    const std::size_t a = f.attributes.size();
    f.hasNfo = a >= 3 && f.attributes[a - 3] == '|' && f.attributes[a - 2] == '|' && f.attributes[a - 1] == '1';
    return true;
}

} // namespace

clsNzbListItems MakeListItem(std::string_view line, const IndexLineFields& fields, std::string_view categoryRemoteName)
{
    clsNzbListItems item;
    item.PostDate = std::string(fields.postDate);
    item.Raw = std::string(line);
    item.PosterName = std::string(fields.poster);
    item.RemotePostId = std::string(fields.postId);
    item.RemoteGroupName = std::string(fields.namesGroup ? fields.group : categoryRemoteName);
    item.RemoteId = std::string(fields.remoteId);
    item.RemoteSavePath = std::string(fields.savePath);
    return item;
}

long long PostDateSeconds(std::string_view postDate, int offsetHours)
{
    const std::optional<double> seconds = FieldNumber(postDate);
    const double value = seconds ? std::floor(*seconds) : 0.0;
    const double clamped = std::fmax(-9.0e18, std::fmin(9.0e18, value));
    return static_cast<long long>(clamped) + static_cast<long long>(offsetHours) * 3600;
}

} // namespace quillon
