#include "index/Text.h"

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
        std::string text(random() % 70, 'a');
        for (char& c : text)
            c = "a|b|c"[random() % 5];
        std::vector<std::size_t> bars;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '|')
                bars.push_back(i);
        ASSERT_EQ(CountByte(text, '|'), bars.size()) << text;
        for (std::size_t nth = 0; nth <= bars.size() + 1; ++nth) {
            const std::size_t expected
                = nth == 0 || nth > bars.size() ? std::string_view::npos : bars[bars.size() - nth];
            ASSERT_EQ(FindNthLastByte(text, '|', nth), expected) << text << " nth " << nth;
        }
    }
}

} // namespace
} // namespace quillon
