#include "filter/TitleFilters.h"

#include "base/FileStore.h"
#include "filter/AnchorScanAvx2.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The lines of a text ended by LF or CR LF, without their line ends; the remainder after the
// last line end is left out.
std::vector<std::string> EndedLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return lines;
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end + 1);
    }
}

// The lines of a text ended by LF or CR LF, the last one with or without its line end.
std::vector<std::string> AllLines(std::string_view text)
{
    std::vector<std::string> lines = EndedLines(text);
    const std::size_t lastEnd = text.rfind('\n');
    const std::string_view rest = lastEnd == std::string_view::npos ? text : text.substr(lastEnd + 1);
    lines.emplace_back(rest);
    return lines;
}

// Letter case is folded for A-Z only: the bytes are not decoded.
constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table {};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

} // namespace

std::vector<std::string> FiltersForMatching(std::string_view titleFilterText)
{
    std::vector<std::string> filters = EndedLines(titleFilterText);
    // A hand-edited file's empty line is no filter: it would be in every title.
    std::erase_if(filters, [](const std::string& line) { return line.empty(); });
    return filters;
}

std::vector<std::string> FiltersForWindow(std::string_view fileText)
{
    std::vector<std::string> filters = AllLines(fileText);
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

std::uint16_t FoldedKey(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(kFold[bytes[0]] | (kFold[bytes[1]] << 8));
}

} // namespace

TitleFilterSet::TitleFilterSet(std::string_view titleFilterText)
{
    struct Anchor {
        unsigned first, second; // folded
        int third; // folded, or -1: any byte (a 2-byte filter)
        int fourth; // folded, or -1: any byte (a filter shorter than 4 bytes)
    };
    std::vector<Anchor> anchors;
    for (std::string& filter : FiltersForMatching(titleFilterText)) {
        hasFilters_ = true;
        for (char& c : filter)
            c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
        const auto* bytes = reinterpret_cast<const unsigned char*>(filter.data());
        if (filter.size() == 1) {
            for (unsigned a = 0; a < 256; ++a)
                if (kFold[a] == bytes[0])
                    singleByte_[a] = true;
            hasSingles_ = true;
            continue;
        }
        const std::size_t width = std::min<std::size_t>(filter.size(), 4);
        auto score = [&](std::size_t p) {
            long product = 1;
            for (std::size_t k = 0; k < width; ++k)
                product *= AnchorScan::Commonness(bytes[p + k]);
            return product;
        };
        std::size_t anchor = 0;
        for (std::size_t p = 1; p + width <= filter.size(); ++p)
            if (score(p) < score(anchor))
                anchor = p;
        anchors.push_back({ bytes[anchor], bytes[anchor + 1], width >= 3 ? bytes[anchor + 2] : -1,
            width >= 4 ? bytes[anchor + 3] : -1 });
        byPair_.push_back({ FoldedKey(bytes + anchor),
            Anchored { static_cast<std::uint32_t>(filters_.size()), static_cast<std::uint32_t>(anchor) } });
        filters_.push_back(std::move(filter));
    }
    std::stable_sort(byPair_.begin(), byPair_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (byPair_.empty())
        return;
    pairStart_.assign(65536, 0);
    for (std::size_t i = byPair_.size(); i-- > 0;)
        pairStart_[byPair_[i].first] = static_cast<std::uint32_t>(i + 1);

    // One group per distinct anchor pair (past 255 they share the last group, which only lets
    // more positions through to the exact comparison).
    pairGroup_.assign(65536, 0);
    thirdOk_.assign(256 * 256, 0);
    std::vector<std::uint8_t> groupOfFolded(65536, 0);
    unsigned groups = 0;
    std::vector<AnchorScan::Anchor> scanAnchors;
    for (const Anchor& anchor : anchors) {
        const unsigned folded = anchor.first | (anchor.second << 8);
        if (groupOfFolded[folded] == 0)
            groupOfFolded[folded] = static_cast<std::uint8_t>(std::min(++groups, 255u));
        const unsigned group = groupOfFolded[folded];
        for (unsigned a = 0; a < 256; ++a)
            if (kFold[a] == anchor.first)
                for (unsigned b = 0; b < 256; ++b)
                    if (kFold[b] == anchor.second)
                        pairGroup_[a | (b << 8)] = static_cast<std::uint8_t>(group);
        for (unsigned c = 0; c < 256; ++c)
            if (anchor.third < 0 || kFold[c] == static_cast<unsigned>(anchor.third))
                thirdOk_[group * 256 + c] = 1;
        scanAnchors.push_back(
            { static_cast<int>(anchor.first), static_cast<int>(anchor.second), anchor.third, anchor.fourth });
    }
    scan_ = AnchorScan(scanAnchors);
}

bool TitleFilterSet::AnchorAt(std::string_view title, std::size_t position) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const unsigned group = pairGroup_[bytes[position] | (static_cast<unsigned>(bytes[position + 1]) << 8)];
    if (position + 2 >= title.size())
        return group != 0; // only a 2-byte filter fits; VerifyAt sorts it out
    return thirdOk_[group * 256u + bytes[position + 2]] != 0;
}

bool TitleFilterSet::VerifyAt(std::string_view title, std::size_t position) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const std::uint16_t key = FoldedKey(bytes + position);
    if (pairStart_.empty() || pairStart_[key] == 0)
        return false;
    for (auto entry = byPair_.begin() + (pairStart_[key] - 1); entry != byPair_.end() && entry->first == key; ++entry) {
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
    if (title.empty() || HidesNothing())
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const std::size_t n = title.size();
    if (hasSingles_)
        for (std::size_t i = 0; i < n; ++i)
            if (singleByte_[bytes[i]])
                return true;
    if (pairGroup_.empty() || n < 2)
        return false;
#if defined(__x86_64__)
    if (AnchorScan::Available())
        return anchor_scan::AnyAvx2(scan_.Tables(), bytes, n,
            [this, title](std::size_t position) { return AnchorAt(title, position) && VerifyAt(title, position); });
#endif

    // One pass: position i passes when its pair is an anchor pair and the byte after it may
    // follow that pair; four positions per step, a closer look only when one of them passes.
    const std::uint8_t* group = pairGroup_.data();
    const std::uint8_t* third = thirdOk_.data();
    auto passes = [&](std::size_t i) {
        return third[group[bytes[i] | (static_cast<unsigned>(bytes[i + 1]) << 8)] * 256u + bytes[i + 2]];
    };
    std::size_t i = 0;
    for (; i + 6 <= n; i += 4) {
        if ((passes(i) | passes(i + 1) | passes(i + 2) | passes(i + 3)) == 0)
            continue;
        for (std::size_t k = i; k < i + 4; ++k)
            if (passes(k) && VerifyAt(title, k))
                return true;
    }
    for (; i + 3 <= n; ++i)
        if (passes(i) && VerifyAt(title, i))
            return true;
    // The last pair has no byte after it: only 2-byte filters can end there.
    const std::size_t lastPair = n - 2;
    return group[bytes[lastPair] | (static_cast<unsigned>(bytes[lastPair + 1]) << 8)] != 0 && VerifyAt(title, lastPair);
}

bool IsTitleFiltered(std::string_view titleFilterText, std::string_view title)
{
    return TitleFilterSet(titleFilterText).IsTitleFiltered(title);
}

} // namespace quillon
