#include "index/MainList.h"

#include "index/Formats.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

template <typename Key>
struct Keyed {
    Key key;
    std::uint32_t pos; // the row's place before the sort: equal keys keep it
};

template <typename Key>
void SortKeyed(std::vector<Keyed<Key>>& items, bool ascending)
{
    if (ascending)
        std::sort(items.begin(), items.end(), [](const Keyed<Key>& a, const Keyed<Key>& b) {
            return a.key < b.key || (a.key == b.key && a.pos < b.pos);
        });
    else
        std::sort(items.begin(), items.end(), [](const Keyed<Key>& a, const Keyed<Key>& b) {
            return a.key > b.key || (a.key == b.key && a.pos < b.pos);
        });
}

// Up to sizeof(Key) bytes of a text from `from`, lower-cased, first byte highest; missing
// bytes are 0, so a shorter text sorts first.
template <typename Key>
Key PackLower(std::string_view text, std::size_t from)
{
    Key key = 0;
    for (std::size_t i = 0; i < sizeof(Key); ++i) {
        const std::size_t at = from + i;
        const unsigned char c = at < text.size() ? static_cast<unsigned char>(LowerAscii(text[at])) : 0;
        key = static_cast<Key>((key << 8) | c);
    }
    return key;
}

} // namespace

template <typename F>
void MainList::Change(F&& change)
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
    Replace(FilledRows{});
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
    return fields ? MakeListItem(line, *fields, rows_.categoryRemoteName) : clsNzbListItems{};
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
    std::vector<std::uint32_t> sorted(n);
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
            items[i] = {PackLower<unsigned __int128>(std::string_view(text, length), 0), static_cast<std::uint32_t>(i)};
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
            items[i] = {PackLower<std::uint64_t>(std::string_view(text, length), 0), static_cast<std::uint32_t>(i)};
        }
        SortKeyed(items, ascending_);
        finish(items);
        return;
    }
    case FilesColumn::Nfo:
        return; // every cell is " ": a stable sort changes nothing
    case FilesColumn::Name:
        break;
    }

    // Titles: sort by an 8-byte lower-cased prefix, then sort each run of equal prefixes by the
    // next 8 bytes, and so on; only titles that share a prefix are ever looked at again.
    std::vector<Keyed<std::uint64_t>> items(n);
    std::vector<std::string_view> titles(n);
    for (std::size_t i = 0; i < n; ++i) {
        titles[i] = Title(i);
        items[i] = {PackLower<std::uint64_t>(titles[i], 0), static_cast<std::uint32_t>(i)};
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
                    longer = titles[items[k].pos].size() > depth + 8;
                if (longer)
                    pending.push_back({i, j, depth + 8});
            }
            i = j;
        }
    };
    queueRuns(0, n, 0);
    while (!pending.empty()) {
        const Run run = pending.back();
        pending.pop_back();
        for (std::size_t k = run.begin; k < run.end; ++k)
            items[k].key = PackLower<std::uint64_t>(titles[items[k].pos], run.depth);
        std::vector<Keyed<std::uint64_t>> part(items.begin() + static_cast<std::ptrdiff_t>(run.begin),
                                               items.begin() + static_cast<std::ptrdiff_t>(run.end));
        SortKeyed(part, ascending_);
        std::copy(part.begin(), part.end(), items.begin() + static_cast<std::ptrdiff_t>(run.begin));
        queueRuns(run.begin, run.end, run.depth);
    }
    finish(items);
}

} // namespace quillon
