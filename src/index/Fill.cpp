#include "index/Fill.h"

#include "index/Formats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace quillon {
namespace {

// The poster names met during one fill: a flat open-addressing set with a cheap hash (a million
// lookups per fill, a few thousand distinct names). The names are copied into a small arena of
// the set's own, so a lookup never reaches back into the far end of the fill's text.
class NameSet {
public:
    NameSet()
        : slots_(1024)
    {
    }

    // True when the name was not in the set yet.
    bool Insert(std::string_view name)
    {
        const std::uint64_t hash = Hash(name);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.length == kEmpty) {
                slot
                    = Slot { hash, static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(name.size()) };
                arena_.append(name);
                if (++count_ * 2 > slots_.size())
                    Grow();
                return true;
            }
            if (slot.hash == hash && SameBytes(std::string_view(arena_).substr(slot.offset, slot.length), name))
                return false;
        }
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = kEmpty;
    };

    static std::uint64_t Word(const char* at)
    {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    }

    // A name's last bytes as one word: the last eight (overlapping the words before them) when
    // the name has eight, else the few there are. Fixed-size copies only, so no library call.
    static std::uint64_t LastWord(std::string_view text)
    {
        if (text.size() >= 8)
            return Word(text.data() + text.size() - 8);
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
        return word;
    }

    // Names are short: word-wise compares without a library call per name.
    static bool SameBytes(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i + 8 <= a.size(); i += 8)
            if (Word(a.data() + i) != Word(b.data() + i))
                return false;
        return LastWord(a) == LastWord(b);
    }

    static std::uint64_t Hash(std::string_view text)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ text.size();
        for (std::size_t i = 0; i + 8 <= text.size(); i += 8) {
            h = (h ^ Word(text.data() + i)) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        h = (h ^ LastWord(text)) * 0x94D049BB133111EBULL;
        return h ^ (h >> 29);
    }

    void Grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.length == kEmpty)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].length != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::string arena_;
    std::size_t count_ = 0;
};

} // namespace

namespace {

// What one stretch of lines gives.
struct FilledPart {
    BigVector<IndexRecord> records;
    std::vector<std::string_view> posters; // each kept row's poster at its first occurrence
    LetterSet letters {};
    std::size_t digitColon = std::string_view::npos; // a ":" followed by a digit
};

// Parses the lines that start in [begin, end) of `text`; `end` is a line's start, or lies past
// the text for its last stretch. `keepGoing` is asked after every `pumpEvery` counted lines;
// false stops the stretch, and the function with it.
bool FillPart(std::string_view text, std::size_t begin, std::size_t end, const FillOptions& options,
    const std::function<bool()>& keepGoing, FilledPart& out)
{
    const char* base = text.data();
    const std::size_t n = text.size();
    // The first stretch's records take the others' in behind them: room for the whole text's
    // (address space only; pages are touched as rows arrive).
    out.records.reserve((begin == 0 ? n : std::min(end, n) - begin) / 160 + 16);
    NameSet seenPosters;
    ColonFollowers followers;
    // Counted down rather than taken modulo: a division per line shows at a million lines.
    const std::size_t pumpEvery = std::max<std::size_t>(options.pumpEvery, 1);
    std::size_t untilPump = pumpEvery;
    IndexLineFields parsedFields;
    for (std::size_t start = begin; start < end;) {
        std::size_t lineEnd = n;
        followers.digitAt = std::string_view::npos;
        // A few lines ahead, so the text streams in while this line is parsed.
        __builtin_prefetch(base + std::min(start + 1024, n));
        const bool parsed = ParseIndexLineAt(text, start, lineEnd, parsedFields, &followers);
        const IndexLineFields* fields = parsed ? &parsedFields : nullptr;
        const std::string_view line(base + start, lineEnd - start);
        if (followers.digitAt != std::string_view::npos)
            out.digitColon = start + followers.digitAt;
        if (fields && !fields->title.empty() && fields->title[0] >= 'a' && fields->title[0] <= 'z')
            followers.letters[static_cast<std::size_t>(fields->title[0] - 'a' + 1)] = true; // its letter too
        const bool isIndexLine = fields || line.find(':') != std::string_view::npos;
        if (isIndexLine && --untilPump == 0) {
            untilPump = pumpEvery;
            if (keepGoing && !keepGoing())
                return false;
        }
        if (fields && line.size() <= std::numeric_limits<std::uint32_t>::max()
            && !(options.titleFilter && options.titleFilter(fields->title))
            && !(options.posterFilter && !EqualsIgnoreCase(*options.posterFilter, fields->poster))) {
            IndexRecord r;
            r.lineStart = start;
            r.lineLength = static_cast<std::uint32_t>(line.size());
            r.titleOffset = static_cast<std::uint32_t>(fields->title.data() - line.data());
            r.titleLength = static_cast<std::uint32_t>(fields->title.size());
            r.hasNfo = fields->hasNfo;
            r.size = FieldNumber(fields->size).value_or(0.0);
            const std::optional<double> postDate = FieldNumber(fields->postDate);
            r.postDateValid = postDate.has_value();
            if (postDate)
                r.postSeconds = PostSecondsOf(*postDate);
            out.records.push_back(r);
            if (seenPosters.Insert(fields->poster))
                out.posters.push_back(fields->poster);
        }
        if (lineEnd >= n)
            break;
        start = lineEnd + 2;
    }
    out.letters = followers.letters;
    return true;
}

// One stretch per processor but one, which is left to the window and everything else: with
// fewer than four, the window's thread would have to wait its turn, so one stretch does.
std::size_t DefaultStretches()
{
    const std::size_t processors = std::thread::hardware_concurrency();
    return processors >= 4 ? std::min<std::size_t>(processors - 1, 8) : 1;
}

// Where the stretches parsed side by side begin: just after a CR LF near each equal share of
// the text.
std::vector<std::size_t> StretchStarts(std::string_view text, const FillOptions& options)
{
    const std::size_t wanted = options.stretches > 0 ? options.stretches : DefaultStretches();
    const std::size_t stretches
        = std::clamp<std::size_t>(text.size() / std::max<std::size_t>(options.leastStretch, 1), 1, wanted);
    std::vector<std::size_t> starts { 0 };
    for (std::size_t k = 1; k < stretches; ++k) {
        const std::size_t breakAt = text.find("\r\n", text.size() / stretches * k);
        if (breakAt == std::string_view::npos)
            break;
        if (breakAt + 2 > starts.back() && breakAt + 2 < text.size())
            starts.push_back(breakAt + 2);
    }
    return starts;
}

// Waits for the other stretches, letting window events run meanwhile; false when `pump` says a
// newer load has taken over.
bool AwaitStretches(std::vector<std::future<FilledPart>>& others, const std::function<bool()>& pump)
{
    for (std::future<FilledPart>& other : others)
        while (other.valid() && other.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            if (pump && !pump())
                return false;
    return true;
}

} // namespace

std::optional<FilledRows> FillRows(
    SharedText data, std::string_view categoryRemoteName, const PosterList& posters, const FillOptions& options)
{
    const std::string_view text = data.view();
    const std::vector<std::size_t> starts = StretchStarts(text, options);
    auto stretchEnd = [&](std::size_t k) { return k + 1 < starts.size() ? starts[k + 1] : text.size() + 1; };

    // The first stretch is parsed here, letting events run; the others on their own threads,
    // which stop early once this one gives up. Each reads only the text and the options: the
    // events run here may change the poster list, so it is consulted afterwards.
    std::atomic<bool> givenUp { false };
    const std::function<bool()> notGivenUp = [&givenUp] { return !givenUp.load(std::memory_order_relaxed); };
    std::vector<std::future<FilledPart>> others(starts.size()); // none for stretch 0
    struct JoinOnExit {
        std::atomic<bool>& givenUp;
        std::vector<std::future<FilledPart>>& others;
        ~JoinOnExit()
        {
            givenUp = true;
            for (auto& other : others)
                if (other.valid())
                    other.wait();
        }
    } joinOnExit { givenUp, others };
    for (std::size_t k = 1; k < starts.size(); ++k) {
        try {
            others[k] = std::async(std::launch::async, [&, k] {
                FilledPart part;
                FillPart(text, starts[k], stretchEnd(k), options, notGivenUp, part);
                return part;
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: the stretches left are parsed here
        }
    }
    std::vector<FilledPart> parts(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k)
        if (!others[k].valid() && !FillPart(text, starts[k], stretchEnd(k), options, options.pump, parts[k]))
            return std::nullopt;
    if (!AwaitStretches(others, options.pump))
        return std::nullopt;
    for (std::size_t k = 0; k < starts.size(); ++k)
        if (others[k].valid())
            parts[k] = others[k].get();

    FilledRows out;
    out.text = data;
    out.categoryRemoteName = std::string(categoryRemoteName);
    out.records = std::move(parts[0].records);
    NameSet seenPosters;
    std::size_t digitColon = std::string_view::npos;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        FilledPart& part = parts[k];
        if (k > 0)
            out.records.insert(out.records.end(), part.records.begin(), part.records.end());
        for (const std::string_view name : part.posters)
            if (seenPosters.Insert(name) && !posters.InTag(name))
                out.newPosters.emplace_back(name);
        for (std::size_t i = 0; i < out.dataLetters.size(); ++i)
            out.dataLetters[i] = out.dataLetters[i] || part.letters[i];
        if (part.digitColon != std::string_view::npos)
            digitColon = part.digitColon;
    }
    // "#" is offered when the data holds ":" followed by a digit; the scan above has already
    // found where.
    out.dataLetters[0] = digitColon != std::string_view::npos && digitColon + 1 < text.size() && text[digitColon] == ':'
        && text[digitColon + 1] >= '0' && text[digitColon + 1] <= '9';
    return out;
}

} // namespace quillon
