#include "index/Fill.h"

#include "filter/RegularExpressions.h"
#include "index/Formats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

std::optional<FilledRows> FillRows(
    SharedText data, std::string_view categoryRemoteName, const PosterList& posters, const FillOptions& options)
{
    FilledRows out;
    out.text = data;
    out.categoryRemoteName = std::string(categoryRemoteName);
    const std::string_view text = data.view();
    const char* base = text.data();
    const std::size_t n = text.size();
    out.records.reserve(n / 160 + 16);

    NameSet seenPosters;
    ColonFollowers followers;
    std::size_t digitColon = std::string_view::npos;
    // Counted down rather than taken modulo: a division per line shows at a million lines.
    const std::size_t pumpEvery = std::max<std::size_t>(options.pumpEvery, 1);
    std::size_t untilPump = pumpEvery;
    std::size_t start = 0;
    IndexLineFields parsedFields;
    while (start <= n) {
        std::size_t end = n;
        followers.digitAt = std::string_view::npos;
        // A few lines ahead, so the text streams in while this line is parsed.
        __builtin_prefetch(base + std::min(start + 1024, n));
        const bool parsed = ParseIndexLineAt(text, start, end, parsedFields, &followers);
        const IndexLineFields* fields = parsed ? &parsedFields : nullptr;
        const std::string_view line(base + start, end - start);
        const std::size_t next = end + 2;
        if (followers.digitAt != std::string_view::npos)
            digitColon = start + followers.digitAt;
        const bool isIndexLine = fields || line.find(':') != std::string_view::npos;
        if (isIndexLine && --untilPump == 0) {
            untilPump = pumpEvery;
            if (options.pump && !options.pump())
                return std::nullopt;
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
                r.postSeconds = static_cast<long long>(std::fmax(-9.0e18, std::fmin(9.0e18, std::floor(*postDate))));
            out.records.push_back(r);
            if (seenPosters.Insert(fields->poster) && !posters.InTag(fields->poster))
                out.newPosters.emplace_back(fields->poster);
        }
        if (end >= n)
            break;
        start = next;
    }

    out.dataLetters = followers.letters;
    // "#" is offered when ":[0-9]" matches the data, through the shared pattern helper; the scan
    // above has already found where.
    out.dataLetters[0]
        = digitColon != std::string_view::npos && !RegexLastMatch(":[0-9]", text.substr(digitColon, 2), false).empty();
    return out;
}

} // namespace quillon
