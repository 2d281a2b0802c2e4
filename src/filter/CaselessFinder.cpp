/*
 * Finds a needle in a haystack with ASCII letter case ignored. The needle is folded and, when it
 * is non-empty, compiled into a caseless PCRE2 literal pattern with JIT. The compiled code and its
 * match data are owned together by Engine. Find uses that pattern and falls back to a byte-by-byte
 * scan when compilation failed or a match returns an error.
 */
#include "filter/CaselessFinder.h"

// Must be defined before including pcre2.h to select the 8-bit API.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>

namespace quillon {
namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters and digits stand for themselves; every other byte is written as \x{hh}, so no byte
// of the needle has a pattern meaning.
std::string LiteralPattern(std::string_view needle)
{
    std::string pattern;
    pattern.reserve(needle.size() * 2);
    for (char c : needle) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            pattern += c;
        } else {
            char escaped[8];
            // The escaped form takes six characters plus the terminator, which fits in 8; for
            // example '.' becomes \x{2e}.
            std::snprintf(escaped, sizeof escaped, "\\x{%02x}", byte);
            pattern += escaped;
        }
    }
    return pattern;
}

} // namespace

// The PCRE2 free functions return immediately on null, so a partly built engine is released
// correctly.
struct CaselessFinder::Engine {
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    ~Engine()
    {
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

CaselessFinder::CaselessFinder(std::string_view needle)
    : needle_(needle)
{
    for (char& c : needle_)
        c = FoldAscii(c);
    // An empty needle gets no engine; Find answers from directly.
    if (needle_.empty())
        return;
    const std::string pattern = LiteralPattern(needle_);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto engine = std::make_unique<Engine>();
    engine->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_CASELESS,
        &errorCode, &errorOffset, nullptr);
    if (!engine->code)
        return; // the plain search below stands in
    // If JIT compilation fails, pcre2_match still runs the pattern interpreted.
    pcre2_jit_compile(engine->code, PCRE2_JIT_COMPLETE);
    engine->matchData = pcre2_match_data_create_from_pattern(engine->code, nullptr);
    // The engine is kept only when both parts were created; otherwise Find uses FindPlain.
    if (engine->matchData)
        engine_ = std::move(engine);
}

CaselessFinder::~CaselessFinder() = default;

std::size_t CaselessFinder::Find(std::string_view haystack, std::size_t from) const
{
    // A start past the end finds nothing, even for an empty needle.
    if (from > haystack.size())
        return std::string_view::npos;
    if (needle_.empty())
        return from;
    if (!engine_)
        return FindPlain(haystack, from);
    const int rc = pcre2_match(engine_->code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(), from, 0,
        engine_->matchData, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::string_view::npos;
    // Errors other than no match, such as a hit limit, fall back to the plain scan.
    if (rc < 0)
        return FindPlain(haystack, from);
    // Element 0 of the output vector is the match's start offset.
    return pcre2_get_ovector_pointer(engine_->matchData)[0];
}

std::size_t CaselessFinder::FindPlain(std::string_view haystack, std::size_t from) const
{
    // Tries every start where the whole needle still fits. A haystack of 5 with a needle of 3
    // tries starts 0 to 2.
    for (std::size_t start = from; start + needle_.size() <= haystack.size(); ++start) {
        std::size_t k = 0;
        // Only haystack bytes need folding; the needle was folded in the constructor.
        while (k < needle_.size() && FoldAscii(haystack[start + k]) == needle_[k])
            ++k;
        if (k == needle_.size())
            return start;
    }
    return std::string_view::npos;
}

} // namespace quillon
