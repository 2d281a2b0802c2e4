#include "index/MainList.h"

#include "index/Formats.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quillon {
namespace {

template <typename Key> struct Keyed {
    Key key;
    std::uint32_t pos; // the row's place before the sort: equal keys keep it
};

template <typename It> void SortKeyed(It begin, It end, bool ascending)
{
    using Item = typename std::iterator_traits<It>::value_type;
    if (ascending)
        std::sort(begin, end,
            [](const Item& a, const Item& b) { return a.key < b.key || (a.key == b.key && a.pos < b.pos); });
    else
        std::sort(begin, end,
            [](const Item& a, const Item& b) { return a.key > b.key || (a.key == b.key && a.pos < b.pos); });
}

template <typename Key> void SortKeyed(std::vector<Keyed<Key>>& items, bool ascending)
{
    SortKeyed(items.begin(), items.end(), ascending);
}

// A stable sort of 64-bit keys (ascending, or descending with equal keys still in their given
// order): least significant byte first, one counting pass per byte, skipping the bytes that
// every key shares. Age texts are a few digits, so most bytes are skipped.
void RadixSortKeyed(std::vector<Keyed<std::uint64_t>>& items, bool ascending)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    const std::uint64_t flip = ascending ? 0 : ~std::uint64_t { 0 };
    std::vector<std::array<std::uint32_t, 256>> counts(8);
    for (auto& count : counts)
        count.fill(0);
    for (const auto& item : items) {
        const std::uint64_t key = item.key ^ flip;
        for (std::size_t b = 0; b < 8; ++b)
            ++counts[b][(key >> (8 * b)) & 0xFF];
    }
    std::vector<Keyed<std::uint64_t>> other(n);
    for (std::size_t b = 0; b < 8; ++b) {
        auto& count = counts[b];
        if (count[(((items[0].key ^ flip) >> (8 * b)) & 0xFF)] == n)
            continue; // every key has this byte
        std::uint32_t sum = 0;
        for (auto& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const auto& item : items)
            other[count[((item.key ^ flip) >> (8 * b)) & 0xFF]++] = item;
        items.swap(other);
    }
}

// Up to sizeof(Key) bytes of a text from `from`, lower-cased, first byte highest; missing
// bytes are 0, so a shorter text sorts first.
template <typename Key> Key PackLower(std::string_view text, std::size_t from)
{
    Key key = 0;
    for (std::size_t i = 0; i < sizeof(Key); ++i) {
        const std::size_t at = from + i;
        const unsigned char c = at < text.size() ? static_cast<unsigned char>(LowerAscii(text[at])) : 0;
        key = static_cast<Key>((key << 8) | c);
    }
    return key;
}

// Eight bytes of a text from `from`, lower-cased (A-Z only), first byte highest; bytes past the
// end are 0, so a shorter text sorts first.
std::uint64_t LowerChunk(std::string_view text, std::size_t from)
{
    if (from + 8 <= text.size()) {
        std::uint64_t x;
        std::memcpy(&x, text.data() + from, 8);
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t low7 = x & (0x7F * ones);
        const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones; // high bit: byte >= 'A'
        const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * ones; // high bit: byte > 'Z'
        const std::uint64_t upper = (atLeastA & ~aboveZ) & ~x & (0x80 * ones);
        return __builtin_bswap64(x | (upper >> 2));
    }
    return PackLower<std::uint64_t>(text, from);
}

} // namespace

template <typename F> void MainList::Change(F&& change)
{
    if (beforeChange)
        beforeChange();
    change();
    if (afterChange)
        afterChange();
}

void MainList::Replace(FilledRows rows)
{
    Change([&] {
        rows_ = std::move(rows);
        editedTitles_.clear();
        order_.resize(rows_.records.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            order_[i] = static_cast<std::uint32_t>(i);
        if (sorted_)
            Sort();
    });
}

void MainList::Clear()
{
    Replace(FilledRows {});
}

std::string_view MainList::Line(std::size_t row) const
{
    const IndexRecord& r = Record(row);
    return rows_.text.view().substr(r.lineStart, r.lineLength);
}

std::string_view MainList::Title(std::size_t row) const
{
    const std::uint32_t index = order_.at(row);
    if (!editedTitles_.empty()) {
        const auto edited = editedTitles_.find(index);
        if (edited != editedTitles_.end())
            return edited->second;
    }
    const IndexRecord& r = rows_.records[index];
    return rows_.text.view().substr(r.lineStart + r.titleOffset, r.titleLength);
}

clsNzbListItems MainList::Item(std::size_t row) const
{
    const std::string_view line = Line(row);
    const std::optional<IndexLineFields> fields = ParseIndexLine(line);
    return fields ? MakeListItem(line, *fields, rows_.categoryRemoteName) : clsNzbListItems {};
}

std::string MainList::CellText(std::size_t row, FilesColumn column) const
{
    const IndexRecord& r = Record(row);
    switch (column) {
    case FilesColumn::Name:
        return std::string(Title(row));
    case FilesColumn::Size:
        return SizeText(r.size, decimalSeparator_);
    case FilesColumn::Age:
        return AgeText(r.postDateValid ? std::optional<long long>(r.postSeconds) : std::nullopt, serverSeconds_);
    case FilesColumn::Nfo:
        return " ";
    }
    return {};
}

void MainList::SetTitle(std::size_t row, std::string title)
{
    const std::uint32_t index = order_.at(row);
    Change([&] {
        editedTitles_[index] = std::move(title);
        if (sorted_)
            Sort();
    });
}

std::array<std::string, kFilesColumns> MainList::ColumnClick(FilesColumn column)
{
    ascending_ = (column == sortColumn_) ? !ascending_ : true;
    icons_.fill("no");
    icons_[static_cast<std::size_t>(column)] = ascending_ ? "up" : "down";
    sortColumn_ = column;
    sorted_ = true;
    Change([&] { Sort(); });
    return icons_;
}

void MainList::Sort()
{
    const std::size_t n = order_.size();
    BigVector<std::uint32_t> sorted(n);
    auto finish = [&](const auto& items) {
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = order_[items[i].pos];
        order_.swap(sorted);
    };
    switch (sortColumn_) {
    case FilesColumn::Size: {
        // The size text compared as text, from a key of its first 16 bytes.
        std::vector<Keyed<unsigned __int128>> items(n);
        char text[64];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t length = SizeTextInto(rows_.records[order_[i]].size, decimalSeparator_, text);
            items[i]
                = { PackLower<unsigned __int128>(std::string_view(text, length), 0), static_cast<std::uint32_t>(i) };
        }
        SortKeyed(items, ascending_);
        finish(items);
        return;
    }
    case FilesColumn::Age: {
        std::vector<Keyed<std::uint64_t>> items(n);
        char text[48];
        for (std::size_t i = 0; i < n; ++i) {
            const IndexRecord& r = rows_.records[order_[i]];
            const std::size_t length = AgeTextInto(
                r.postDateValid ? std::optional<long long>(r.postSeconds) : std::nullopt, serverSeconds_, text);
            items[i] = { PackLower<std::uint64_t>(std::string_view(text, length), 0), static_cast<std::uint32_t>(i) };
        }
        RadixSortKeyed(items, ascending_); // items are in row order, so equal keys keep it
        finish(items);
        return;
    }
    case FilesColumn::Nfo:
        return; // every cell is " ": a stable sort changes nothing
    case FilesColumn::Name:
        break;
    }

    // Titles: sort by an 8-byte lower-cased prefix, then sort each run of equal prefixes by the
    // next 8 bytes, and so on. The first 32 bytes are copied out once, in row order, so the runs
    // are refined without going back to the text; only longer ties read the titles again.
    constexpr std::size_t kCopied = 3; // chunks 1..3 kept beside the first one
    std::vector<Keyed<std::uint64_t>> items(n);
    std::vector<std::uint64_t> prefix(n * kCopied);
    std::vector<std::uint32_t> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view title = Title(i);
        items[i] = { LowerChunk(title, 0), static_cast<std::uint32_t>(i) };
        for (std::size_t c = 0; c < kCopied; ++c)
            prefix[i * kCopied + c] = LowerChunk(title, (c + 1) * 8);
        lengths[i] = static_cast<std::uint32_t>(std::min<std::size_t>(title.size(), UINT32_MAX));
    }
    SortKeyed(items, ascending_);
    struct Run {
        std::size_t begin, end, depth;
    };
    std::vector<Run> pending;
    auto queueRuns = [&](std::size_t begin, std::size_t end, std::size_t depth) {
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i + 1;
            while (j < end && items[j].key == items[i].key)
                ++j;
            if (j - i > 1) {
                bool longer = false;
                for (std::size_t k = i; k < j && !longer; ++k)
                    longer = lengths[items[k].pos] > depth;
                if (longer)
                    pending.push_back({ i, j, depth });
            }
            i = j;
        }
    };
    queueRuns(0, n, 8);
    while (!pending.empty()) {
        const Run run = pending.back();
        pending.pop_back();
        const std::size_t chunk = run.depth / 8;
        for (std::size_t k = run.begin; k < run.end; ++k) {
            const std::uint32_t pos = items[k].pos;
            items[k].key = chunk <= kCopied ? prefix[pos * kCopied + chunk - 1] : LowerChunk(Title(pos), run.depth);
        }
        SortKeyed(items.begin() + static_cast<std::ptrdiff_t>(run.begin),
            items.begin() + static_cast<std::ptrdiff_t>(run.end), ascending_);
        queueRuns(run.begin, run.end, run.depth + 8);
    }
    finish(items);
}

} // namespace quillon
