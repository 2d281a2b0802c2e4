#include "index/cSpeedString.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon {
namespace {

// The buffer as the service client first described it: the whole content searched per append.
class RescanningBuffer {
public:
    void Append(std::string_view text, long count = 0)
    {
        const std::size_t marker = text.find(":|");
        const std::string_view key
            = marker != std::string_view::npos ? text.substr(marker + 2) : (text.empty() ? text : text.substr(1));
        const bool found = key.empty() ? !data_.empty() : data_.find(key) != std::string::npos;
        if (found)
            return;
        const std::size_t n = count < 1 ? text.size() : std::min<std::size_t>(count, text.size());
        data_.append(text.substr(0, n));
    }
    const std::string& Data() const { return data_; }

private:
    std::string data_;
};

TEST(cSpeedString, DuplicatesAreJudgedByTheAttributes)
{
    struct Case {
        const char* second;
        bool added;
    };
    const std::string first = "1:Title:|100|x|1600|77|/p|bob||1\r\n";
    const Case cases[] = {
        { "2:Title:|100|x|1600|77|/p|bob||1\r\n", false }, // other RemoteId
        { "1:Renamed:|100|x|1600|77|/p|bob||1\r\n", false }, // other title
        { "1:Title:|101|x|1600|77|/p|bob||1\r\n", true }, // other size
        { "1:Title:|00|x|1600|77|/p|bob||1\r\n", false }, // "00|..." occurs inside "100|..."
        { "9:T:|1600|77|/p|bob||1\r\n", false }, // a tail of the first line's key
        { "9:T:|x|1600|77|/p|bob||1\r\nmore\r\n", true }, // two lines: not a tail
    };
    for (const Case& c : cases) {
        cSpeedString buffer;
        buffer.Append(first);
        buffer.Append(c.second);
        EXPECT_EQ(buffer.Data().size() > first.size(), c.added) << c.second;
    }
}

TEST(cSpeedString, EmptyKeyAndCapacity)
{
    cSpeedString buffer;
    buffer.Append("5:title:|"); // empty key into an empty buffer: added
    EXPECT_EQ(buffer.Data(), "5:title:|");
    buffer.Append("6:other:|"); // every text holds the empty key
    EXPECT_EQ(buffer.Data(), "5:title:|");
    EXPECT_EQ(buffer.Capacity(), 4096u);

    buffer.Reset();
    EXPECT_EQ(buffer.Data(), "");
    buffer.Append(std::string(10000, 'a'));
    EXPECT_EQ(buffer.Capacity(), 12288u);
    EXPECT_EQ(buffer.Length(), 10000u);

    cSpeedString counted;
    counted.Append("xhello", 3);
    EXPECT_EQ(counted.Data(), "xhe");
    counted.Append("yhello"); // key "hello" is not in "xhe"
    EXPECT_EQ(counted.Data(), "xheyhello");
    counted.Append("zhe"); // key "he" is
    EXPECT_EQ(counted.Data(), "xheyhello");
}

TEST(cSpeedString, KeepsTheSameLinesAsSearchingTheWholeContent)
{
    // Short random lines over a small alphabet make keys that are tails, inner parts and
    // exact copies of earlier ones; the kept text must equal the rescanning buffer's.
    std::mt19937 random(7);
    const std::string alphabet = "ab|:1";
    for (int round = 0; round < 200; ++round) {
        cSpeedString fast;
        RescanningBuffer slow;
        for (int i = 0; i < 60; ++i) {
            std::string line;
            const int length = static_cast<int>(random() % 9);
            for (int k = 0; k < length; ++k)
                line += alphabet[random() % alphabet.size()];
            if (random() % 10 != 0)
                line += "\r\n";
            fast.Append(line);
            slow.Append(line);
            ASSERT_EQ(fast.Data(), slow.Data()) << "round " << round << " line " << i;
        }
    }
}

} // namespace
} // namespace quillon
