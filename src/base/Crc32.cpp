#include "base/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLON_CRC_CLMUL 1
#endif

namespace quillon {
namespace {

#ifdef QUILLON_CRC_CLMUL
// Carry-less multiplication folding for the reflected CRC-32 polynomial 0x04C11DB7: four
// 128-bit lanes are folded 64 bytes ahead, then into one lane, then reduced to 32 bits (Barrett).
// The constants are x^n mod P for the fold distances, and P and its quotient for the reduction.
// `raw` is the register value without the pre- and post-inversion; `size` is a multiple of 16
// and at least 64.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the fold constant (low and high halves apart), added to the data `next` bytes on.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc(
    std::uint32_t raw, const unsigned char* p, std::size_t size)
{
    const __m128i fold512 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i fold128 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i fold32 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i barrett = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(raw)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x0 = fold(x0, fold512, load(p));
        x1 = fold(x1, fold512, load(p + 16));
        x2 = fold(x2, fold512, load(p + 32));
        x3 = fold(x3, fold512, load(p + 48));
    }
    __m128i x = fold(fold(fold(x0, fold128, x1), fold128, x2), fold128, x3);
    for (; size >= 16; p += 16, size -= 16)
        x = fold(x, fold128, load(p));

    // 128 -> 64 bits, then 64 -> 32 (which also appends the 32 zero bits), then Barrett.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(fold128, x, 0x01));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), fold32, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

bool HasClmul()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}
#endif

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* p, std::size_t size)
{
    return static_cast<std::uint32_t>(::crc32_z(crc, p, size));
}

} // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
#ifdef QUILLON_CRC_CLMUL
    if (size >= 64 && HasClmul()) {
        const std::size_t folded = size & ~static_cast<std::size_t>(15);
        crc = ~FoldCrc(~crc, p, folded);
        p += folded;
        size -= folded;
    }
#endif
    return ZlibCrc(crc, p, size);
}

std::uint32_t Crc32Table(std::string_view bytes, std::uint32_t crc)
{
    return ZlibCrc(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace quillon
