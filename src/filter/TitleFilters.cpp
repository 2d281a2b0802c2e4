#include "filter/TitleFilters.h"

#include "app/FileStore.h"

#include <algorithm>
#include <cstring>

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

namespace {

// How common a byte is in titles, roughly (English letter frequencies; blanks and dots most).
int Commonness(unsigned char c)
{
    static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24,
                                         67, 75, 19, 1,  60, 63, 91, 28, 10, 24, 2, 20, 1};
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'];
    if (c == ' ' || c == '.')
        return 150;
    if (c >= '0' && c <= '9')
        return 30;
    return 10;
}

// The pair table is indexed by raw bytes, first byte low: both spellings of each letter are set.
void SetPair(std::vector<std::uint8_t>& table, unsigned char first, unsigned char second)
{
    for (unsigned a = 0; a < 256; ++a)
        if (kFold[a] == first)
            for (unsigned b = 0; b < 256; ++b)
                if (kFold[b] == second)
                    table[a | (b << 8)] = 1;
}

std::uint32_t Load32(const unsigned char* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word; // little-endian: bytes[0] is the low byte
}

std::uint16_t FoldedKey(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(kFold[bytes[0]] | (kFold[bytes[1]] << 8));
}

} // namespace

TitleFilterSet::TitleFilterSet(std::string_view titleFilterText)
{
    pairHit_.assign(65536, 0);
    for (std::string& filter : FiltersForMatching(titleFilterText)) {
        if (filter.empty()) {
            matchesAll_ = true;
            continue;
        }
        hasFilters_ = true;
        for (char& c : filter)
            c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
        const auto* bytes = reinterpret_cast<const unsigned char*>(filter.data());
        if (filter.size() == 1) {
            // A one-character filter hits wherever its character starts a pair, and at the end.
            for (unsigned a = 0; a < 256; ++a)
                if (kFold[a] == bytes[0]) {
                    singleByte_[a] = true;
                    for (unsigned b = 0; b < 256; ++b)
                        pairHit_[a | (b << 8)] = 1;
                }
            continue;
        }
        std::size_t anchor = 0;
        for (std::size_t p = 1; p + 1 < filter.size(); ++p)
            if (Commonness(bytes[p]) * Commonness(bytes[p + 1]) <
                Commonness(bytes[anchor]) * Commonness(bytes[anchor + 1]))
                anchor = p;
        SetPair(pairHit_, bytes[anchor], bytes[anchor + 1]);
        byPair_.push_back({FoldedKey(bytes + anchor),
                           Anchored{static_cast<std::uint32_t>(filters_.size()), static_cast<std::uint32_t>(anchor)}});
        filters_.push_back(std::move(filter));
    }
    std::stable_sort(byPair_.begin(), byPair_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (byPair_.empty())
        return;
    pairStart_.assign(65536, 0);
    for (std::size_t i = byPair_.size(); i-- > 0;)
        pairStart_[byPair_[i].first] = static_cast<std::uint32_t>(i + 1);
}

bool TitleFilterSet::VerifyAt(std::string_view title, std::size_t position) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    if (singleByte_[bytes[position]])
        return true;
    const std::uint16_t key = FoldedKey(bytes + position);
    if (pairStart_.empty() || pairStart_[key] == 0)
        return false;
    for (auto entry = byPair_.begin() + (pairStart_[key] - 1); entry != byPair_.end() && entry->first == key;
         ++entry) {
        const std::string& filter = filters_[entry->second.filter];
        const std::size_t offset = entry->second.offset;
        if (position < offset || filter.size() > title.size() - (position - offset))
            continue;
        const unsigned char* start = bytes + position - offset;
        std::size_t k = 0;
        while (k < filter.size() && kFold[start[k]] == static_cast<unsigned char>(filter[k]))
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
    // One pass: every byte pair of the title is looked up in the anchor table, four pairs per
    // step and a closer look only when one of them is an anchor.
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const std::uint8_t* hit = pairHit_.data();
    const std::size_t last = title.size() - 1;
    std::size_t i = 0;
    for (; i + 4 <= last; i += 4) {
        const std::uint32_t word = Load32(bytes + i);
        const unsigned next = bytes[i + 4];
        const unsigned any = hit[word & 0xFFFF] | hit[(word >> 8) & 0xFFFF] | hit[word >> 16] |
                             hit[(word >> 24) | (next << 8)];
        if (any != 0)
            for (std::size_t k = i; k < i + 4; ++k)
                if (hit[bytes[k] | (static_cast<unsigned>(bytes[k + 1]) << 8)] && VerifyAt(title, k))
                    return true;
    }
    for (; i < last; ++i)
        if (hit[bytes[i] | (static_cast<unsigned>(bytes[i + 1]) << 8)] && VerifyAt(title, i))
            return true;
    return singleByte_[bytes[last]];
}

bool IsTitleFiltered(std::string_view titleFilterText, std::string_view title)
{
    return TitleFilterSet(titleFilterText).IsTitleFiltered(title);
}

} // namespace quillon
