#pragma once
// Substring search for the large texts of NZB documents (megabytes of segment lines with a "<"
// every few dozen bytes, where a plain find stops at every tag): candidates are the places where
// a needle's first and last byte both match, tested sixteen at a time.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace quillon {

// Position of the first `needle` in `text` at or after `from`; npos when there is none. The
// same result as text.find(needle, from).
std::size_t FastFind(std::string_view text, std::string_view needle, std::size_t from = 0);

inline bool FastContains(std::string_view text, std::string_view needle)
{
    return FastFind(text, needle) != std::string_view::npos;
}

// Several needles (2 to 4, each at least two bytes) looked for in one pass over the text.
class NeedleSet {
public:
    static constexpr std::size_t kMaxNeedles = 4;
    struct Found {
        std::size_t position = std::string_view::npos; // npos when none is left
        std::size_t which = 0; // index of the needle found there
    };

    NeedleSet(std::initializer_list<std::string_view> needles);

    // The first place at or after `from` where one of the needles starts (the lowest index wins
    // when several start at the same place).
    Found Next(std::string_view text, std::size_t from) const;

private:
    bool MatchesAt(std::string_view text, std::size_t position, std::size_t which) const;

    std::array<std::string_view, kMaxNeedles> needles_ {};
    std::size_t count_ = 0;
    std::size_t longest_ = 0;
};

} // namespace quillon
