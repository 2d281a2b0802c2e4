/*
 * Keeps the pieces' [start, end) offsets and builds, lazily per separator count m, a hash table
 * over each piece's tail after its m-th separator from the end. A look-up with m separators
 * catches its layer up on pieces added since, hashes the text's part after its first separator,
 * walks that hash's chain and compares tail and head byte for byte. Add can hand a look-up's probe
 * back, so a layer that is fully caught up indexes the new piece without rescanning it.
 */
#include "index/SuffixIndex.h"

#include "base/Text.h"

#include <cstring>

namespace quillon {
namespace {

// memcpy reads eight bytes at any alignment, in host byte order.
std::uint64_t Word(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t word, std::uint64_t multiplier)
{
    h = (h ^ word) * multiplier;
    return h ^ (h >> 31);
}

// Word-at-a-time hash of a text in two independent lanes (tails are index lines' attributes,
// a hundred bytes and more); tails are compared byte for byte after a hash hit.
std::uint64_t HashBytes(std::string_view text)
{
    constexpr std::uint64_t kFirst = 0xBF58476D1CE4E5B9ULL;
    constexpr std::uint64_t kSecond = 0x94D049BB133111EBULL;
    const char* at = text.data();
    const std::size_t n = text.size();
    // The length is mixed in because the tail is zero-padded: without it "ab" and "ab" plus a zero
    // byte would hash alike.
    std::uint64_t a = 0x9E3779B97F4A7C15ULL ^ n;
    std::uint64_t b = 0xD6E8FEB86659FD93ULL;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        a = Mix(a, Word(at + i), kFirst);
        b = Mix(b, Word(at + i + 8), kSecond);
    }
    std::uint64_t rest[2] = { 0, 0 }; // the last 0..15 bytes
    std::memcpy(rest, at + i, n - i);
    a = Mix(a, rest[0], kFirst);
    b = Mix(b, rest[1], kSecond);
    const std::uint64_t h = (a ^ (b * kFirst)) * kSecond;
    return h ^ (h >> 29);
}

constexpr std::uint64_t kUpperHalf = 0xFFFFFFFF00000000ULL;

// A slot's low half is the newest entry's index plus one, so zero means free.
std::uint32_t EntryOf(std::uint64_t slot)
{
    return static_cast<std::uint32_t>(slot);
}

} // namespace

void SuffixIndex::Clear()
{
    pieces_.clear();
    layers_.clear();
    expectedPieces_ = 0;
}

void SuffixIndex::Reserve(std::size_t pieces)
{
    expectedPieces_ = pieces;
    pieces_.reserve(pieces);
}

SuffixIndex::Layer& SuffixIndex::LayerFor(std::size_t separators) const
{
    const auto [at, added] = layers_.try_emplace(separators);
    if (added && expectedPieces_ > 0) {
        // Slots are a power of two at least twice the expected pieces: 3000 pieces give 1024,
        // 2048, 4096, then 8192. Without Reserve the table stays empty until Insert grows it to
        // 1024.
        std::size_t slots = 1024;
        while (slots < expectedPieces_ * 2)
            slots *= 2;
        at->second.table.assign(slots, 0);
        at->second.entries.reserve(expectedPieces_);
    }
    return at->second;
}

void SuffixIndex::Add(std::string_view, std::size_t start, std::size_t end, const Probe* endsWith)
{
    const auto piece = static_cast<std::uint32_t>(pieces_.size());
    pieces_.push_back({ start, end });
    if (!endsWith || endsWith->separators == 0)
        return;
    // The piece ends with the probed text, so its last separators are the text's, and its tail
    // after the probed count of them is the text's tail: the hash is known.
    const auto layer = layers_.find(endsWith->separators);
    if (layer == layers_.end() || layer->second.indexed != piece)
        return; // that layer indexes the piece when it next catches up
    // The tail begins tailSize bytes before the piece's end; the entry is only added when the
    // layer has indexed every earlier piece, so entries stay in piece order.
    Insert(layer->second, Entry { endsWith->tailHash, end - endsWith->tailSize, piece, 0 });
    ++layer->second.indexed;
}

std::size_t SuffixIndex::FindSlot(const Layer& layer, std::uint64_t hash)
{
    const std::size_t mask = layer.table.size() - 1;
    // Inserts keep the table at most half full, so a free slot always ends the loop.
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t held = layer.table[slot];
        if (held == 0)
            return slot;
        // The upper halves are compared first so most probes read only the table; a match still
        // checks the entry's full hash.
        if ((held & kUpperHalf) == (hash & kUpperHalf) && layer.entries[EntryOf(held) - 1].hash == hash)
            return slot;
    }
}

void SuffixIndex::Grow(Layer& layer)
{
    std::vector<std::uint64_t> old;
    old.swap(layer.table);
    layer.table.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const std::size_t mask = layer.table.size() - 1;
    for (const std::uint64_t held : old) {
        if (held == 0)
            continue;
        // Only slots move; chains keep their next links, which live in the entries.
        std::size_t slot = static_cast<std::size_t>(layer.entries[EntryOf(held) - 1].hash) & mask;
        while (layer.table[slot] != 0)
            slot = (slot + 1) & mask;
        layer.table[slot] = held;
    }
}

void SuffixIndex::Insert(Layer& layer, const Entry& entry)
{
    // Grows before the load passes one half; an empty table grows to 1024.
    if ((layer.used + 1) * 2 > layer.table.size())
        Grow(layer);
    const std::size_t slot = FindSlot(layer, entry.hash);
    if (layer.table[slot] == 0)
        ++layer.used;
    layer.entries.push_back(entry);
    // The new entry becomes the chain's head and points at the previous head.
    layer.entries.back().next = EntryOf(layer.table[slot]);
    layer.table[slot] = (entry.hash & kUpperHalf) | static_cast<std::uint32_t>(layer.entries.size());
}

// Indexes the pieces added since the layer was last used.
void SuffixIndex::CatchUp(std::string_view content, std::size_t separators, Layer& layer) const
{
    for (; layer.indexed < pieces_.size(); ++layer.indexed) {
        const Piece& p = pieces_[layer.indexed];
        // For "a|b|c" m is 2: in piece "xxa|b|c" this finds the first separator, leaving tail
        // "b|c".
        const std::size_t separatorAt
            = FindNthLastByte(content.substr(p.start, p.end - p.start), separator_, separators);
        if (separatorAt == std::string_view::npos)
            continue; // too few separators to end with such a text
        const std::size_t tailStart = p.start + separatorAt + 1;
        const std::string_view tail(content.data() + tailStart, p.end - tailStart);
        Insert(layer, Entry { HashBytes(tail), tailStart, static_cast<std::uint32_t>(layer.indexed), 0 });
    }
}

bool SuffixIndex::IsSuffixOfAPiece(std::string_view content, std::string_view text, Probe* probe) const
{
    // Reset first, so returns without a separator leave separators 0, meaning nothing to reuse.
    if (probe)
        *probe = Probe {};
    const std::size_t sep = text.find(separator_);
    if (sep == std::string_view::npos) {
        // Rare: the text has no separator, so it lies inside a piece's last field.
        for (const Piece& p : pieces_) {
            const std::size_t length = p.end - p.start;
            if (length >= text.size()
                && std::memcmp(content.data() + p.end - text.size(), text.data(), text.size()) == 0)
                return true;
        }
        return false;
    }
    const std::size_t separators = CountByte(text, separator_);
    Layer& layer = LayerFor(separators);
    CatchUp(content, separators, layer);
    const std::string_view head = text.substr(0, sep);
    const std::string_view tail = text.substr(sep + 1);
    const std::uint64_t hash = HashBytes(tail);
    if (probe)
        *probe = Probe { separators, hash, tail.size() };
    // FindSlot needs a non-empty table; a layer with no entries and no Reserve has none.
    if (layer.table.empty())
        return false;
    for (std::uint32_t at = EntryOf(layer.table[FindSlot(layer, hash)]); at != 0; at = layer.entries[at - 1].next) {
        const Entry& e = layer.entries[at - 1];
        const Piece& p = pieces_[e.piece];
        // Equal hashes can come from tails of other lengths.
        if (p.end - e.tailStart != tail.size())
            continue;
        const std::size_t sepAt = e.tailStart - 1;
        // The head must fit between the piece's start and the separator before its tail.
        if (sepAt - p.start < head.size())
            continue;
        if (std::memcmp(content.data() + e.tailStart, tail.data(), tail.size()) == 0
            && std::memcmp(content.data() + sepAt - head.size(), head.data(), head.size()) == 0)
            return true;
    }
    return false;
}

} // namespace quillon
