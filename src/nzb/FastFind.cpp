/*
 * Finds substrings by first matching a needle's first and last byte at sixteen start positions in
 * one SSE2 step, then comparing only the inner bytes at the places where both match. FastFind does
 * this for one needle, and the standard search covers the short tail and any build without SSE2.
 * NeedleSet keeps up to four needles. Next builds one candidate mask per needle for each block,
 * joins them, and tests the set bits from the lowest position up.
 */
#include "nzb/FastFind.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {

#if defined(__SSE2__)
namespace {

// Bit i set where text[at + i] equals the needle's first byte and text[at + i + length - 1]
// its last byte.
inline unsigned CandidateMask(const char* bytes, std::size_t at, std::size_t length, __m128i first, __m128i last)
{
    const __m128i blockFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i blockLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, blockFirst), _mm_cmpeq_epi8(last, blockLast))));
}

} // namespace
#endif

std::size_t FastFind(std::string_view text, std::string_view needle, std::size_t from)
{
    const std::size_t size = text.size();
    const std::size_t length = needle.size();
    // A needle of zero or one byte has no separate first and last byte to filter on. A start at or
    // past the end leaves no block to read, so both cases take the standard search's own answer.
    if (length < 2 || from >= size)
        return text.find(needle, from);
    std::size_t at = from;
#if defined(__SSE2__)
    const char* bytes = text.data();
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    // Each step reads 16 bytes at `at` and 16 bytes at `at + length - 1`, all inside the text.
    for (; at + length - 1 + 16 <= size; at += 16) {
        // Example: with 40 bytes of text and a 5-byte needle, blocks start at 0 and 16; at 32 the
        // test gives 52 > 40, so starts 32 to 35 go to the find below.
        for (unsigned mask = CandidateMask(bytes, at, length, first, last); mask != 0; mask &= mask - 1) {
            // The lowest set bit is tried first and then cleared, so candidates are tested left to
            // right and the first hit is the leftmost match.
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            // The first and last bytes already match, so only the length - 2 inner bytes are
            // compared; for a 2-byte needle no bytes are compared.
            if (std::memcmp(bytes + candidate + 1, needle.data() + 1, length - 2) == 0)
                return candidate;
        }
    }
#endif
    // This resumes at the first start no block has tested; without SSE2 that is `from`.
    return text.find(needle, at);
}

NeedleSet::NeedleSet(std::initializer_list<std::string_view> needles)
{
    for (std::string_view needle : needles) {
        // A needle after the fourth, or one shorter than two bytes, is dropped without notice, so
        // count_ can stay 0 and Next then finds nothing.
        if (count_ == kMaxNeedles || needle.size() < 2)
            continue;
        needles_[count_++] = needle;
        longest_ = std::max(longest_, needle.size());
    }
}

bool NeedleSet::MatchesAt(std::string_view text, std::size_t position, std::size_t which) const
{
    const std::string_view needle = needles_[which];
    // The byte loop below can start near the end of the text, so the bounds test must come before
    // memcmp.
    return position + needle.size() <= text.size()
        && std::memcmp(text.data() + position, needle.data(), needle.size()) == 0;
}

NeedleSet::Found NeedleSet::Next(std::string_view text, std::size_t from) const
{
    const std::size_t size = text.size();
    std::size_t at = from;
#if defined(__SSE2__)
    const char* bytes = text.data();
    __m128i firsts[kMaxNeedles];
    __m128i lasts[kMaxNeedles];
    for (std::size_t k = 0; k < count_; ++k) {
        firsts[k] = _mm_set1_epi8(needles_[k].front());
        lasts[k] = _mm_set1_epi8(needles_[k].back());
    }
    // Bounding by the longest needle keeps every needle's last-byte block inside the text.
    for (; count_ > 0 && at + longest_ - 1 + 16 <= size; at += 16) {
        std::array<unsigned, kMaxNeedles> masks {};
        unsigned any = 0;
        for (std::size_t k = 0; k < count_; ++k) {
            masks[k] = CandidateMask(bytes, at, needles_[k].size(), firsts[k], lasts[k]);
            any |= masks[k];
        }
        // Bits are taken from the lowest position, and needles in index order within a bit. The
        // first return is therefore the earliest position, with the lowest index on a tie.
        for (; any != 0; any &= any - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(any));
            for (std::size_t k = 0; k < count_; ++k)
                if ((masks[k] >> bit & 1u) != 0 && MatchesAt(text, at + bit, k))
                    return { at + bit, k };
        }
    }
#endif
    for (; at < size; ++at)
        for (std::size_t k = 0; k < count_; ++k)
            if (MatchesAt(text, at, k))
                return { at, k };
    // The default Found has position npos and which 0.
    return {};
}

} // namespace quillon
