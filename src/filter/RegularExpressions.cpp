#include "filter/RegularExpressions.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace quillon {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// One compiled pattern with the match block sized for it. A pattern that does not compile is
// kept too (code == nullptr), so a bad pattern used on every row is not recompiled each time.
struct CompiledPattern {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData;
};

// Patterns come from a handful of call sites, but an administrator can type any number of
// them; past this many the cache starts again rather than growing without end.
constexpr std::size_t kMaxCachedPatterns = 256;

class PatternCache {
public:
    PatternCache()
        : compileContext_(pcre2_compile_context_create(nullptr))
        , matchContext_(pcre2_match_context_create(nullptr))
        , jitStack_(pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr))
    {
        if (compileContext_)
            pcre2_set_newline(compileContext_.get(), PCRE2_NEWLINE_LF);
        if (matchContext_ && jitStack_)
            pcre2_jit_stack_assign(matchContext_.get(), nullptr, jitStack_.get());
    }

    const CompiledPattern& Get(std::string_view pattern, bool ignoreCase)
    {
        std::string key;
        key.reserve(pattern.size() + 1);
        key.push_back(ignoreCase ? 'i' : 'c');
        key.append(pattern);
        if (auto found = patterns_.find(key); found != patterns_.end())
            return found->second;
        if (patterns_.size() >= kMaxCachedPatterns)
            patterns_.clear();
        return patterns_.emplace(std::move(key), Compile(pattern, ignoreCase)).first->second;
    }

    pcre2_match_context* MatchContext() const { return matchContext_.get(); }

private:
    CompiledPattern Compile(std::string_view pattern, bool ignoreCase) const
    {
        // No multi-line mode: "^" and "$" belong to the whole text, and "$" only to its very end.
        uint32_t options = PCRE2_DOLLAR_ENDONLY;
        if (ignoreCase)
            options |= PCRE2_CASELESS;
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        CompiledPattern compiled;
        compiled.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
            &errorCode, &errorOffset, compileContext_.get()));
        if (!compiled.code)
            return compiled;
        // Without JIT the interpreter runs the same pattern; nothing to report.
        pcre2_jit_compile(compiled.code.get(), PCRE2_JIT_COMPLETE);
        compiled.matchData.reset(pcre2_match_data_create_from_pattern(compiled.code.get(), nullptr));
        if (!compiled.matchData)
            compiled.code.reset();
        return compiled;
    }

    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compileContext_;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext_;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack_;
    std::unordered_map<std::string, CompiledPattern> patterns_;
};

PatternCache& Cache()
{
    // One cache per thread: compiled code could be shared, but match blocks and the JIT stack
    // cannot, and the program calls this from the window thread only.
    thread_local PatternCache cache;
    return cache;
}

} // namespace

std::string RegexLastMatch(std::string_view pattern, std::string_view text, bool ignoreCase)
{
    PatternCache& cache = Cache();
    const CompiledPattern& compiled = cache.Get(pattern, ignoreCase);
    if (!compiled.code)
        return "";

    static const char kEmpty[1] = { 0 };
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? kEmpty : text.data());
    const PCRE2_SIZE length = text.size();

    // Global matching as the scripting engine does it: the next search starts where the last
    // match ended, or one character further after an empty match.
    std::string_view last;
    PCRE2_SIZE offset = 0;
    while (offset <= length) {
        const int rc = pcre2_match(
            compiled.code.get(), subject, length, offset, 0, compiled.matchData.get(), cache.MatchContext());
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return "";
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled.matchData.get());
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        if (start > end || end > length)
            return "";
        if (end > start) {
            last = text.substr(start, end - start);
            offset = end;
        } else {
            offset = end + 1;
        }
    }
    return std::string(last);
}

std::string DigitRunsToPattern(std::string_view word)
{
    std::string pattern;
    pattern.reserve(word.size() + 8);
    int run = 0;
    auto flushRun = [&] {
        if (run == 0)
            return;
        pattern += "\\d{";
        pattern += std::to_string(run);
        pattern += '}';
        run = 0;
    };
    for (char c : word) {
        if (c >= '0' && c <= '9') {
            ++run;
        } else {
            flushRun();
            pattern += c;
        }
    }
    flushRun();
    return pattern;
}

} // namespace quillon
