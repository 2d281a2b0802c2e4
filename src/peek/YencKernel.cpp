/*
 * Decodes yEnc lines into bytes with one shared Cursor and several loops over it. There is a
 * scalar loop and, on x86, SSE2, AVX2 and AVX-512 loops that jump over runs of plain bytes and
 * hand each special byte to Cursor::Special. Each path opens with StartCursor and ends with
 * ScalarTail and Finish, so any bytes that no full block covers still go through the scalar loop.
 * YencKernels lists the paths this processor supports, fastest first, building the list once per
 * process. YencDecodeLines calls the first entry of that list.
 */
#include "peek/YencKernel.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLON_YENC_X86 1
#endif

namespace quillon {
namespace {

// Cursor over the input shared by every path; the vector loops only skip the plain stretches
// between special bytes, and every special byte goes through Special().
struct Cursor {
    const char* p;
    const char* end;
    // Marks where the current line begins; "=y" counts as a control line only at this position.
    const char* lineStart;
    char* out;
    // Set at a control line. p is then left on that line's '=', which is what Finish reports as
    // consumed.
    bool stopped = false;

    // Handles the special byte at p ('=', CR or LF).
    __attribute__((always_inline)) inline void Special()
    {
        const char c = *p;
        if (c == '\n') {
            ++p;
            lineStart = p;
            // The dot check needs both bytes in range, so it never reads past end. A line starting
            // ".." loses one dot here, and its second dot is then decoded as data.
            if (end - p >= 2 && p[0] == '.' && p[1] == '.')
                ++p;
            return;
        }
        if (c == '\r') {
            ++p;
            return;
        }
        // '='
        if (end - p < 2) {
            ++p;
            return;
        }
        const char next = p[1];
        // At "=y" at a line start the cursor stops without consuming anything, and every loop ends
        // on stopped.
        if (p == lineStart && next == 'y') {
            stopped = true;
            return;
        }
        // An '=' right before a line break is dropped; the break itself is handled on the next
        // step.
        if (next == '\r' || next == '\n') {
            ++p;
            return;
        }
        *out++ = static_cast<char>(static_cast<unsigned char>(next) - 64 - 42);
        p += 2;
    }

    __attribute__((always_inline)) inline void ScalarTail()
    {
        while (!stopped && p < end) {
            const char c = *p;
            if (c == '=' || c == '\r' || c == '\n') {
                Special();
            } else {
                *out++ = static_cast<char>(static_cast<unsigned char>(c) - 42);
                ++p;
            }
        }
    }
};

Cursor StartCursor(const char* in, std::size_t size, char* out)
{
    Cursor cur { in, in + size, in, out };
    // The first line may itself be dot-stuffed. No line feed precedes it, so Special would never
    // see it.
    if (size >= 2 && in[0] == '.' && in[1] == '.')
        ++cur.p;
    return cur;
}

YencRun Finish(const Cursor& cur, const char* in, char* out)
{
    // written and consumed are offsets from the starts of out and in.
    return { static_cast<std::size_t>(cur.out - out), static_cast<std::size_t>(cur.p - in), cur.stopped };
}

#ifdef QUILLON_YENC_X86
__attribute__((target("avx2"))) YencRun DecodeAvx2(const char* in, std::size_t size, char* out)
{
    Cursor cur = StartCursor(in, size, out);
    const __m256i eq = _mm256_set1_epi8('=');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i offset = _mm256_set1_epi8(42);
    // Only full 32-byte loads are made, so reads stay inside the input; the shorter rest goes to
    // ScalarTail.
    while (!cur.stopped && cur.end - cur.p >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur.p));
        const __m256i special = _mm256_or_si256(
            _mm256_cmpeq_epi8(v, eq), _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(special));
        // All 32 shifted bytes are stored before it is known how many are plain. Bytes past the
        // first special one are overwritten later, which is why out needs kYencOutputSlack.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cur.out), _mm256_sub_epi8(v, offset));
        if (mask == 0) {
            cur.p += 32;
            cur.out += 32;
            continue;
        }
        // ctz counts the plain bytes before the first special one. Those bytes are already stored,
        // so only the pointers move.
        const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
        cur.p += plain;
        cur.out += plain;
        cur.Special();
    }
    cur.ScalarTail();
    return Finish(cur, in, out);
}

// 64 bytes at a time: escapes undone and special bytes squeezed out in the registers
// (VBMI2 compress). A block with a rarer case ("==", an escape before a line break, a dot or "="
// at a line start) takes one step of the cursor instead, which handles everything.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt"))) YencRun DecodeAvx512(
    const char* in, std::size_t size, char* out)
{
    Cursor cur = StartCursor(in, size, out);
    const __m512i eqChar = _mm512_set1_epi8('=');
    const __m512i crChar = _mm512_set1_epi8('\r');
    const __m512i lfChar = _mm512_set1_epi8('\n');
    const __m512i dotChar = _mm512_set1_epi8('.');
    const __m512i offset = _mm512_set1_epi8(42);
    const __m512i escapeOffset = _mm512_set1_epi8(64);
    while (!cur.stopped && cur.end - cur.p >= 64) {
        const __m512i v = _mm512_loadu_si512(cur.p);
        const std::uint64_t eq = _mm512_cmpeq_epi8_mask(v, eqChar);
        const std::uint64_t cr = _mm512_cmpeq_epi8_mask(v, crChar);
        const std::uint64_t lf = _mm512_cmpeq_epi8_mask(v, lfChar);
        const std::uint64_t special = eq | cr | lf;
        const __m512i shifted = _mm512_sub_epi8(v, offset);
        if (special == 0) {
            _mm512_storeu_si512(cur.out, shifted);
            cur.p += 64;
            cur.out += 64;
            continue;
        }
        const std::uint64_t dot = _mm512_cmpeq_epi8_mask(v, dotChar);
        // escaped marks each byte just after an '=', and lineStarts each byte just after an LF,
        // both within this block. A bit shifted out of bit 63 is lost, which is why a special last
        // byte is held back below.
        const std::uint64_t escaped = eq << 1;
        const std::uint64_t lineStarts = lf << 1;
        const bool rare = (eq & escaped) != 0 || (escaped & (cr | lf)) != 0 || (lineStarts & (dot | eq)) != 0
            || (cur.p == cur.lineStart && (eq & 1) != 0);
        if (rare) {
            _mm512_storeu_si512(cur.out, shifted);
            // The store above already holds the plain bytes before the first special one. Special
            // then takes that byte, and the loop reloads from the new p.
            const auto plain = static_cast<unsigned>(__builtin_ctzll(special));
            cur.p += plain;
            cur.out += plain;
            cur.Special();
            continue;
        }
        // A special last byte waits for the next block, where what follows it is visible.
        const std::uint64_t valid = (special >> 63) ? ~0ull >> 1 : ~0ull;
        const std::uint64_t keep = valid & ~special;
        // Bytes after an '=' lose the extra 64. keep drops every '=', CR and LF, and compress
        // packs what is left. For "a=}b", three bytes come out: a, 0x13 and b.
        const __m512i decoded = _mm512_mask_sub_epi8(shifted, escaped, shifted, escapeOffset);
        _mm512_storeu_si512(cur.out, _mm512_maskz_compress_epi8(keep, decoded));
        // out advances by the bytes kept, while p advances by every byte looked at.
        cur.out += __builtin_popcountll(keep);
        cur.p += __builtin_popcountll(valid);
    }
    cur.ScalarTail();
    return Finish(cur, in, out);
}

YencRun DecodeSse2(const char* in, std::size_t size, char* out)
{
    Cursor cur = StartCursor(in, size, out);
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i offset = _mm_set1_epi8(42);
    while (!cur.stopped && cur.end - cur.p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur.p));
        const __m128i special
            = _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cur.out), _mm_sub_epi8(v, offset));
        if (mask == 0) {
            cur.p += 16;
            cur.out += 16;
            continue;
        }
        const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
        cur.p += plain;
        cur.out += plain;
        cur.Special();
    }
    cur.ScalarTail();
    return Finish(cur, in, out);
}
#endif

} // namespace

YencRun YencDecodeLinesScalar(const char* in, std::size_t size, char* out)
{
    Cursor cur = StartCursor(in, size, out);
    cur.ScalarTail();
    return Finish(cur, in, out);
}

const std::vector<YencKernel>& YencKernels()
{
    // Built once, on first use, from the processor's feature checks.
    static const std::vector<YencKernel> kernels = [] {
        std::vector<YencKernel> found;
#ifdef QUILLON_YENC_X86
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2"))
            found.push_back({ "avx512", DecodeAvx512 });
        if (__builtin_cpu_supports("avx2"))
            found.push_back({ "avx2", DecodeAvx2 });
        // SSE2 is added on every x86 build without a feature check.
        found.push_back({ "sse2", DecodeSse2 });
#endif
        // Scalar is always appended last, so the list is never empty and front() always exists.
        found.push_back({ "scalar", YencDecodeLinesScalar });
        return found;
    }();
    return kernels;
}

YencRun YencDecodeLines(const char* in, std::size_t size, char* out)
{
    // The choice is made on the first call, and every later call reuses the same function pointer.
    static const YencKernel::Function best = YencKernels().front().decode;
    return best(in, size, out);
}

} // namespace quillon
