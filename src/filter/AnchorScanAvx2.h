#pragma once
// The 32-positions-at-a-time pass of AnchorScan, as a template so that the caller's confirmation
// is compiled into it (it runs for nearly every title).
#include "filter/AnchorScan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

namespace quillon::anchor_scan {

constexpr int kBytes = AnchorScan::kBytes;
constexpr std::size_t kBlockReach = 32 + kBytes - 1; // bytes read for one block of positions

// The candidate bits of the 32 positions starting at `at` (their bytes and the three after them
// must be readable).
__attribute__((target("avx2"), always_inline)) inline unsigned Candidates32(
    const unsigned char* at, const AnchorScan::WideTables& tables)
{
    const __m256i halfMask = _mm256_set1_epi8(0x0F);
    __m256i passing = _mm256_set1_epi8(static_cast<char>(0xFF));
    for (int k = 0; k < kBytes; ++k) {
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.low[k]));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.high[k]));
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
        const __m256i lowHalf = _mm256_and_si256(block, halfMask);
        const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(block, 4), halfMask);
        passing = _mm256_and_si256(
            passing, _mm256_and_si256(_mm256_shuffle_epi8(low, lowHalf), _mm256_shuffle_epi8(high, highHalf)));
    }
    const __m256i none = _mm256_cmpeq_epi8(passing, _mm256_setzero_si256());
    return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
}

// Whether `bytes` bytes from `at` lie in one memory page, so reading them cannot fault even where
// they run past the end of the text (the positions they feed are masked off afterwards).
inline bool WithinOnePage(const unsigned char* at, std::size_t bytes)
{
    constexpr std::uintptr_t kPage = 4096;
    return (reinterpret_cast<std::uintptr_t>(at) & (kPage - 1)) + bytes <= kPage;
}

// Calls `confirm(p)` for the passing positions p of `text` with p + 1 < n, in order, until it
// returns true. Reads past the text's end stay inside its last page (see WithinOnePage): the
// address checker would see them as overflows, so it is told to leave this function alone.
template <typename Confirm>
__attribute__((target("avx2"), no_sanitize("address"))) bool AnyAvx2(
    const AnchorScan::WideTables& tables, const unsigned char* text, std::size_t n, Confirm&& confirm)
{
    if (n < 2)
        return false;
    const std::size_t positions = n - 1; // a position needs at least its pair inside the text
    for (std::size_t start = 0; start < positions; start += 32) {
        unsigned bits;
        if (start + kBlockReach <= n || WithinOnePage(text + start, kBlockReach)) {
            bits = Candidates32(text + start, tables);
        } else {
            // The text's end: its last bytes in a zeroed block, so no load leaves the text.
            alignas(32) unsigned char tail[64] = {};
            std::memcpy(tail, text + start, n - start);
            bits = Candidates32(tail, tables);
        }
        if (positions - start < 32)
            bits &= (1u << (positions - start)) - 1;
        for (; bits != 0; bits &= bits - 1)
            if (confirm(start + static_cast<std::size_t>(__builtin_ctz(bits))))
                return true;
    }
    return false;
}

} // namespace quillon::anchor_scan

#endif
