#include "index/MainList.h"

#include "index/Formats.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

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

} // namespace

// Lets events run between slices of a sort, and tells whether the sort still stands.
class SortBreather {
public:
    SortBreather(std::function<void()> pump, std::shared_ptr<std::uint64_t> changes)
        : pump_(std::move(pump))
        , changes_(std::move(changes))
        , mine_(++*changes_)
    {
    }

    // False once anything has superseded the sort.
    bool operator()()
    {
        if (pump_)
            pump_();
        return *changes_ == mine_;
    }
    // The same after `rows` more rows of work, letting events run every kSlice rows.
    bool After(std::size_t rows)
    {
        done_ += rows;
        if (done_ < kSlice)
            return true;
        done_ = 0;
        return (*this)();
    }

    // Calls `work(begin, end)` over [0, n) a slice at a time, letting events run in between;
    // false (and the rest undone) once the sort has been superseded.
    template <typename Work> bool InSlices(std::size_t n, Work&& work)
    {
        for (std::size_t begin = 0; begin < n; begin += kSlice) {
            const std::size_t end = std::min(n, begin + kSlice);
            work(begin, end);
            if (!After(end - begin))
                return false;
        }
        return true;
    }

private:
    // Rows a slice may touch: a few milliseconds even where every row is a cache miss.
    static constexpr std::size_t kSlice = 1 << 13;
    std::function<void()> pump_;
    std::shared_ptr<std::uint64_t> changes_;
    std::uint64_t mine_;
    std::size_t done_ = 0;
};

namespace {

template <typename Key> unsigned KeyByte(Key key, std::size_t b)
{
    return static_cast<unsigned>((key >> (8 * b)) & 0xFF);
}

// A stable sort by key (ascending, or descending with equal keys still in their given order):
// least significant byte first, one counting pass per byte, skipping the bytes that every key
// shares (sizes, ages and flags differ in a few bytes only, so most are skipped). Events run
// between the passes; false when the sort was superseded.
template <typename Key> bool RadixSortKeyed(Keyed<Key>* items, std::size_t n, bool ascending, SortBreather& breathe)
{
    if (n < 2)
        return true;
    constexpr std::size_t kBytes = sizeof(Key);
    const Key flip = ascending ? Key { 0 } : static_cast<Key>(~Key { 0 });
    std::vector<std::array<std::uint32_t, 256>> counts(kBytes);
    for (auto& count : counts)
        count.fill(0);
    const bool counted = breathe.InSlices(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Key key = items[i].key ^ flip;
            for (std::size_t b = 0; b < kBytes; ++b)
                ++counts[b][KeyByte(key, b)];
        }
    });
    if (!counted)
        return false;
    std::vector<Keyed<Key>> other(n);
    Keyed<Key>* from = items;
    Keyed<Key>* to = other.data();
    for (std::size_t b = 0; b < kBytes; ++b) {
        auto& count = counts[b];
        if (count[KeyByte(from[0].key ^ flip, b)] == n)
            continue; // every key has this byte
        std::uint32_t sum = 0;
        for (auto& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        const bool moved = breathe.InSlices(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                to[count[KeyByte(from[i].key ^ flip, b)]++] = from[i];
        });
        if (!moved)
            return false;
        std::swap(from, to);
    }
    if (from != items)
        std::copy_n(from, n, items);
    return true;
}

template <typename Key> bool RadixSortKeyed(std::vector<Keyed<Key>>& items, bool ascending, SortBreather& breathe)
{
    return RadixSortKeyed(items.data(), items.size(), ascending, breathe);
}

// A number's bits turned so that they order as the numbers do: negatives below positives, and
// -0 with +0. Something that is no number orders as 0.
std::uint64_t OrderedBits(double value)
{
    if (std::isnan(value) || value == 0)
        value = 0;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t sign = 1ULL << 63;
    return (bits & sign) ? ~bits : bits | sign;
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

MainList::~MainList()
{
    ++*changes_;
}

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
    ++*changes_;
    ++fills_;
    Change([&] {
        rows_ = std::move(rows);
        editedTitles_.clear();
        order_.resize(rows_.records.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            order_[i] = static_cast<std::uint32_t>(i);
    });
    if (sorted_)
        Sort();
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
    return RecordTitle(order_.at(row));
}

std::string_view MainList::RecordTitle(std::uint32_t record) const
{
    if (!editedTitles_.empty()) {
        const auto edited = editedTitles_.find(record);
        if (edited != editedTitles_.end())
            return edited->second;
    }
    const IndexRecord& r = rows_.records[record];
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

void MainList::RemoveRecords(const std::vector<std::uint32_t>& records)
{
    if (records.empty())
        return;
    std::vector<bool> removed(rows_.records.size(), false);
    for (std::uint32_t record : records)
        if (record < removed.size())
            removed[record] = true;
    ++*changes_;
    Change([&] {
        std::size_t kept = 0;
        for (std::size_t row = 0; row < order_.size(); ++row)
            if (!removed[order_[row]])
                order_[kept++] = order_[row];
        order_.resize(kept);
    });
}

void MainList::SetTitle(std::size_t row, std::string title)
{
    const std::uint32_t index = order_.at(row);
    ++*changes_;
    Change([&] { editedTitles_[index] = std::move(title); });
    if (sorted_)
        Sort();
}

std::array<std::string, kFilesColumns> MainList::ColumnClick(FilesColumn column)
{
    ascending_ = (column == sortColumn_) ? !ascending_ : true;
    icons_.fill("no");
    icons_[static_cast<std::size_t>(column)] = ascending_ ? "up" : "down";
    sortColumn_ = column;
    sorted_ = true;
    const std::array<std::string, kFilesColumns> icons = icons_;
    Sort(); // may let events run that destroy the list
    return icons;
}

bool MainList::Sort()
{
    SortBreather breathe(pumpEvents, changes_);
    std::optional<BigVector<std::uint32_t>> order = SortedOrder(breathe);
    if (!order)
        return false; // superseded: `this` may be gone
    Change([&] { order_.swap(*order); });
    return true;
}

// The rows ordered by a number worked out from each record; equal numbers keep the rows' order.
template <typename KeyOf, typename Finish>
std::optional<BigVector<std::uint32_t>> MainList::SortByKey(
    const BigVector<std::uint32_t>& rowOf, SortBreather& breathe, Finish&& finish, KeyOf&& keyOf) const
{
    const std::size_t n = order_.size();
    std::vector<Keyed<std::uint64_t>> items(n);
    const bool keyed = breathe.InSlices(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t record = begin; record < end; ++record) {
            const std::uint32_t row = rowOf[record];
            items[row] = { keyOf(rows_.records[record]), row };
        }
    });
    if (!keyed || !RadixSortKeyed(items, ascending_, breathe)) // items are in row order, so ties keep it
        return std::nullopt;
    return finish(items);
}

// Only reads the list, and only while `breathe` says the sort still stands: events it lets run
// may change or destroy the list.
std::optional<BigVector<std::uint32_t>> MainList::SortedOrder(SortBreather& breathe) const
{
    const std::size_t n = order_.size();
    auto finish = [&](const auto& items) -> std::optional<BigVector<std::uint32_t>> {
        if (!breathe())
            return std::nullopt;
        BigVector<std::uint32_t> sorted(n);
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = order_[items[i].pos];
        return sorted;
    };
    // Keys are worked out record by record, in the order of the text (the rows may be in any
    // order, and reading the records and the text in it would miss the caches at every row), and
    // each is written to its row's place.
    BigVector<std::uint32_t> rowOf(n); // record -> row
    for (std::size_t i = 0; i < n; ++i)
        rowOf[order_[i]] = static_cast<std::uint32_t>(i);
    switch (sortColumn_) {
    case FilesColumn::Size:
        // By byte count: the texts would put "2.00 MB" after "10.00 GB". Negative sizes show and
        // sort as 0.
        return SortByKey(
            rowOf, breathe, finish, [](const IndexRecord& r) { return OrderedBits(r.size > 0 ? r.size : 0.0); });
    case FilesColumn::Age: {
        // By days: the texts would put "1013" between "100" and "103".
        const long long server = serverSeconds_;
        return SortByKey(rowOf, breathe, finish, [server](const IndexRecord& r) {
            return static_cast<std::uint64_t>(
                AgeDays(r.postDateValid ? std::optional<long long>(r.postSeconds) : std::nullopt, server));
        });
    }
    case FilesColumn::Nfo:
        // By the NFO flag, posts without one first when ascending.
        return SortByKey(rowOf, breathe, finish, [](const IndexRecord& r) { return std::uint64_t { r.hasNfo }; });
    case FilesColumn::Name:
        break;
    }

    // Titles: sort by an 8-byte lower-cased prefix, then sort each run of equal prefixes by the
    // next 8 bytes, and so on. The first 32 bytes are copied out once, in row order, so the runs
    // are refined without going back to the text; only longer ties read the titles again.
    constexpr std::size_t kCopied = 3; // chunks 1..3 kept beside the first one
    constexpr std::size_t kLongRun = 4096;
    std::vector<Keyed<std::uint64_t>> items(n);
    std::vector<std::uint64_t> prefix(n * kCopied);
    std::vector<std::uint32_t> lengths(n);
    for (std::size_t record = 0; record < n; ++record) {
        if (!breathe.After(1))
            return std::nullopt;
        const std::string_view title = RecordTitle(static_cast<std::uint32_t>(record));
        const std::uint32_t row = rowOf[record];
        items[row] = { LowerChunk(title, 0), row };
        for (std::size_t c = 0; c < kCopied; ++c)
            prefix[row * kCopied + c] = LowerChunk(title, (c + 1) * 8);
        lengths[row] = static_cast<std::uint32_t>(std::min<std::size_t>(title.size(), UINT32_MAX));
    }
    if (!RadixSortKeyed(items, ascending_, breathe))
        return std::nullopt;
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
        if (!breathe.After(run.end - run.begin))
            return std::nullopt;
        for (std::size_t k = run.begin; k < run.end; ++k) {
            const std::uint32_t pos = items[k].pos;
            items[k].key = chunk <= kCopied ? prefix[pos * kCopied + chunk - 1] : LowerChunk(Title(pos), run.depth);
        }
        // Long runs by the radix sort, which lets events run; short ones by comparison.
        if (run.end - run.begin > kLongRun) {
            if (!RadixSortKeyed(items.data() + run.begin, run.end - run.begin, ascending_, breathe))
                return std::nullopt;
        } else {
            SortKeyed(items.begin() + static_cast<std::ptrdiff_t>(run.begin),
                items.begin() + static_cast<std::ptrdiff_t>(run.end), ascending_);
        }
        queueRuns(run.begin, run.end, run.depth + 8);
    }
    return finish(items);
}

} // namespace quillon
