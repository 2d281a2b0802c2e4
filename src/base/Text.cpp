/*
 * Byte-level string helpers. CountByte and FindNthLastByte scan 16 bytes at a time with SSE2 when
 * it is available and finish byte by byte. Both use BitsSet16 to count the matches in each 16-bit
 * compare mask. The rest are plain loops over string_view, and none of them copies the input
 * except where a std::string is returned.
 */
#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty pattern would match at every position without moving forward, so the text is
    // returned unchanged instead.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text.find(from, start);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

namespace {

// Set bits of a 16-bit mask, without a library call where the processor's own count is not
// assumed.
std::size_t BitsSet16(unsigned mask)
{
    // This is a parallel bit count that sums adjacent pairs, then nibbles, then bytes. For
    // example, 0x00FF gives 8 and 0xFFFF gives 16.
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return (mask + (mask >> 8)) & 0x1Fu;
}

} // namespace

std::size_t CountByte(std::string_view text, char byte)
{
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // _mm_movemask_epi8 sets one bit for each byte of the block that equals the wanted byte,
        // so the bit count is that block's number of matches.
        count += BitsSet16(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))));
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == byte ? 1 : 0;
    return count;
}

std::size_t FindNthLastByte(std::string_view text, char byte, std::size_t nth)
{
    if (nth == 0)
        return std::string_view::npos;
    std::size_t end = text.size();
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    // Walks whole blocks backwards from the end. Bytes at the front that do not fill a block are
    // left for the scalar loop below.
    for (; end >= 16; end -= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - 16));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        const std::size_t here = BitsSet16(mask);
        if (here < nth) {
            nth -= here;
            continue;
        }
        // This point is reached only when the block holds at least nth matches, so mask is never
        // zero and __builtin_clz stays defined. Each pass clears the highest set bit, which is the
        // match nearest the end. For example, with matches at bits 3 and 10 and nth = 2, bit 10 is
        // cleared and the result is end - 16 + 3.
        for (; nth > 1; --nth)
            mask &= ~(1u << (31 - __builtin_clz(mask))); // drop the occurrences nearer the end
        return end - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
    }
#endif
    while (end-- > 0)
        if (text[end] == byte && --nth == 0)
            return end;
    return std::string_view::npos;
}

std::size_t CountCrLf(std::string_view text)
{
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit)
            break;
        const char* nl = static_cast<const char*>(hit);
        // Counts only a '\n' that directly follows a '\r'. The address check keeps a '\n' at the
        // very first byte from reading before the text.
        if (nl > text.data() && nl[-1] == '\r')
            ++count;
        p = nl + 1;
    }
    return count;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string NumberText(double value)
{
    if (std::isnan(value))
        value = 0; // no number is shown as none of anything, never as "nan"
    // Clamping turns infinity into the largest finite double, so the output never reads "inf".
    value = std::clamp(value, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    char text[64];
    // Whole values below 1e15 print without a fraction or exponent, for example "1024". Others use
    // %.15g, for example 2.5 gives "2.5" and 1e20 gives "1e+20".
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string TitleCase(std::string_view text)
{
    std::string result(text);
    bool afterNonLetter = true;
    for (char& c : result) {
        c = LowerAscii(c);
        if (c >= 'a' && c <= 'z') {
            if (afterNonLetter)
                c = static_cast<char>(c - 'a' + 'A');
            afterNonLetter = false;
        } else {
            afterNonLetter = true;
        }
    }
    return result;
}

std::string_view TrimBlanks(std::string_view text)
{
    // Only spaces are trimmed here, not tabs or line breaks.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace quillon
