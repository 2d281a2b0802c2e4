#include "filter/TitleFilters.h"

#include "app/FileStore.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::vector<std::string> SplitAtCrLf(std::string_view text)
{
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t end = text.find(kCrLf);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text);
            return pieces;
        }
        pieces.emplace_back(text.substr(0, end));
        text.remove_prefix(end + kCrLf.size());
    }
}

// Letter case is folded for A-Z only: the bytes are not decoded.
constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

std::uint16_t PairAt(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>((kFold[bytes[0]] << 8) | kFold[bytes[1]]);
}

} // namespace

std::vector<std::string> FiltersForMatching(std::string_view titleFilterText)
{
    std::vector<std::string> filters = SplitAtCrLf(titleFilterText);
    filters.pop_back(); // the remainder after the last CR LF is never used
    return filters;
}

std::vector<std::string> FiltersForWindow(std::string_view fileText)
{
    std::vector<std::string> filters = SplitAtCrLf(fileText);
    std::erase_if(filters, [](const std::string& line) { return line.size() <= 2; });
    return filters;
}

std::string FiltersFileText(const std::vector<std::string>& filters)
{
    std::string text;
    for (const std::string& filter : filters) {
        text += filter;
        text += kCrLf;
    }
    return text;
}

// The file under any spelling of its name, as the platform the folder comes from would find it.
std::filesystem::path FiltersFile(const LocalStore& store)
{
    return FindNoCase(store.Folder(), store.TitleFiltersFile().filename().string());
}

std::vector<std::string> LoadWindowFilters(const LocalStore& store)
{
    if (!ExistsNoCase(store.Folder(), store.TitleFiltersFile().filename().string()))
        return {};
    return FiltersForWindow(ReadWholeFile(FiltersFile(store)));
}

bool SaveFilters(const LocalStore& store, const std::vector<std::string>& filters)
{
    return WriteFileAtomic(FiltersFile(store), FiltersFileText(filters));
}

void RefreshTitleFilterText(ProgramState& state, const LocalStore& store)
{
    state.TitleFilterText = ReadWholeFile(FiltersFile(store));
}

TitleFilterSet::TitleFilterSet(std::string_view titleFilterText)
{
    for (std::string& filter : FiltersForMatching(titleFilterText)) {
        if (filter.empty()) {
            matchesAll_ = true;
            continue;
        }
        hasFilters_ = true;
        for (char& c : filter)
            c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
        const auto first = static_cast<unsigned char>(filter[0]);
        if (filter.size() == 1) {
            // A one-character filter hits wherever its character starts a pair, and at the end.
            singleByte_[first] = true;
            for (unsigned second = 0; second < 256; ++second) {
                const unsigned pair = (first << 8) | second;
                pairBits_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
            }
            continue;
        }
        const std::uint16_t pair = PairAt(reinterpret_cast<const unsigned char*>(filter.data()));
        pairBits_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
        byPair_.emplace_back(pair, static_cast<std::uint32_t>(filters_.size()));
        filters_.push_back(std::move(filter));
    }
    std::sort(byPair_.begin(), byPair_.end());
}

bool TitleFilterSet::VerifyAt(std::string_view title, std::size_t position, std::uint16_t pair) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    if (singleByte_[kFold[bytes[position]]])
        return true;
    auto entry = std::lower_bound(byPair_.begin(), byPair_.end(), std::make_pair(pair, std::uint32_t{0}));
    for (; entry != byPair_.end() && entry->first == pair; ++entry) {
        const std::string& filter = filters_[entry->second];
        if (filter.size() > title.size() - position)
            continue;
        std::size_t k = 2;
        while (k < filter.size() && kFold[bytes[position + k]] == static_cast<unsigned char>(filter[k]))
            ++k;
        if (k == filter.size())
            return true;
    }
    return false;
}

bool TitleFilterSet::IsTitleFiltered(std::string_view title) const
{
    if (matchesAll_)
        return true;
    if (title.empty() || HidesNothing())
        return false;
    // One pass: every position whose folded byte pair starts some filter is checked further.
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const std::size_t last = title.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        const std::uint16_t pair = PairAt(bytes + i);
        if (((pairBits_[pair >> 6] >> (pair & 63)) & 1) && VerifyAt(title, i, pair))
            return true;
    }
    return singleByte_[kFold[bytes[last]]];
}

bool IsTitleFiltered(std::string_view titleFilterText, std::string_view title)
{
    return TitleFilterSet(titleFilterText).IsTitleFiltered(title);
}

} // namespace quillon
