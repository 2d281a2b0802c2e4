#include "index/SuffixIndex.h"

#include <cstring>

namespace quillon {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

// Hash of a text, computed from its last byte back: h = byte + M * h(rest). The hash of every
// tail of a piece falls out of one backward pass over it.
std::uint64_t TailHash(std::string_view text)
{
    std::uint64_t h = 0;
    for (std::size_t i = text.size(); i-- > 0;)
        h = static_cast<unsigned char>(text[i]) + 1 + kMultiplier * h;
    return h;
}

std::size_t Slot(std::uint64_t hash, std::size_t mask)
{
    return static_cast<std::size_t>((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ULL >> 7) & mask;
}

} // namespace

void SuffixIndex::Clear()
{
    pieces_.clear();
    entries_.clear();
    table_.clear();
    used_ = 0;
}

void SuffixIndex::Grow()
{
    std::vector<std::uint32_t> old;
    old.swap(table_);
    table_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const std::size_t mask = table_.size() - 1;
    for (const std::uint32_t head : old) {
        if (head == 0)
            continue;
        std::size_t slot = Slot(entries_[head - 1].hash, mask);
        while (table_[slot] != 0)
            slot = (slot + 1) & mask;
        table_[slot] = head;
    }
}

void SuffixIndex::Insert(const Entry& entry)
{
    if ((used_ + 1) * 2 > table_.size())
        Grow();
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = Slot(entry.hash, mask);
    while (table_[slot] != 0 && entries_[table_[slot] - 1].hash != entry.hash)
        slot = (slot + 1) & mask;
    if (table_[slot] == 0)
        ++used_;
    entries_.push_back(entry);
    entries_.back().next = table_[slot];
    table_[slot] = static_cast<std::uint32_t>(entries_.size());
}

void SuffixIndex::Add(std::string_view content, std::size_t start, std::size_t end)
{
    const auto piece = static_cast<std::uint32_t>(pieces_.size());
    pieces_.push_back({ start, end });
    std::uint64_t h = 0;
    for (std::size_t i = end; i-- > start;) {
        if (content[i] == separator_)
            Insert(Entry { h, i + 1, piece, 0 });
        h = static_cast<unsigned char>(content[i]) + 1 + kMultiplier * h;
    }
}

bool SuffixIndex::IsSuffixOfAPiece(std::string_view content, std::string_view text) const
{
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
    if (table_.empty())
        return false;
    const std::string_view head = text.substr(0, sep);
    const std::string_view tail = text.substr(sep + 1);
    const std::uint64_t hash = TailHash(tail);
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = Slot(hash, mask);
    while (table_[slot] != 0 && entries_[table_[slot] - 1].hash != hash)
        slot = (slot + 1) & mask;
    for (std::uint32_t at = table_[slot]; at != 0; at = entries_[at - 1].next) {
        const Entry& e = entries_[at - 1];
        const Piece& p = pieces_[e.piece];
        if (p.end - e.tailStart != tail.size())
            continue;
        const std::size_t sepAt = e.tailStart - 1;
        if (sepAt - p.start < head.size())
            continue;
        if (std::memcmp(content.data() + e.tailStart, tail.data(), tail.size()) == 0
            && std::memcmp(content.data() + sepAt - head.size(), head.data(), head.size()) == 0)
            return true;
    }
    return false;
}

} // namespace quillon
