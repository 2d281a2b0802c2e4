/*
 * Checks the text helpers: CountByte and FindNthLastByte against a plain loop on random strings,
 * and TitleCase against a table of cases.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon {
namespace {

// The block-wise counters against a byte-by-byte walk, on texts long and short enough to end
// inside, at and past a 16-byte block.
TEST(Text, ByteCountsAndNthLastAgreeWithAPlainWalk)
{
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        // Lengths 0 to 69 cover empty text and texts ending before, at and after 16-byte block
        // edges. Two of the five characters are bars.
        std::string text(random() % 70, 'a');
        for (char& c : text)
            c = "a|b|c"[random() % 5];
        std::vector<std::size_t> bars;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '|')
                bars.push_back(i);
        ASSERT_EQ(CountByte(text, '|'), bars.size()) << text;
        // nth runs from 0 to one past the bar count. 0 and too large give npos, and nth 1 is the
        // last bar.
        for (std::size_t nth = 0; nth <= bars.size() + 1; ++nth) {
            const std::size_t expected
                = nth == 0 || nth > bars.size() ? std::string_view::npos : bars[bars.size() - nth];
            ASSERT_EQ(FindNthLastByte(text, '|', nth), expected) << text << " nth " << nth;
        }
    }
}

TEST(TitleCase, TableOfCases)
{
    // A letter is raised after any non-letter, including digits and apostrophes, so "2nd" becomes
    // "2Nd"; the byte 0xE9 counts as a non-letter, so the s after it is raised too.
    const std::pair<std::string, std::string> cases[] = {
        { "the 2nd PART", "The 2Nd Part" },
        { "my movie 2009", "My Movie 2009" },
        { "MY.MOVIE_X", "My.Movie_X" },
        { "o'neil", "O'Neil" },
        { "  lead", "  Lead" },
        { "", "" },
        { "caf\xE9s bar", "Caf\xE9S Bar" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TitleCase(text), expected) << text;
}

} // namespace
} // namespace quillon
