#include "index/Formats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillon {
namespace {

TEST(SizeText, Boundaries)
{
    struct Case {
        double bytes;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0 Bytes" },
        { 1000, "1000 Bytes" },
        { 1023, "1023 Bytes" },
        { 1023.7, "1023 Bytes" },
        { 1024, "1.00 KB" },
        { 1536, "1.50 KB" },
        { 1152, "1.13 KB" }, // 1.125: half away from zero
        { 1048575, "1024.00 KB" },
        { 1048576, "1.00 MB" },
        { 1073741823, "1024.00 MB" },
        { 1073741824, "1.00 GB" },
        { 10737418240.0, "10.00 GB" },
        { 1099511627776.0 * 2, "2048.00 GB" },
        // What cannot be a size: nothing below "0 Bytes", nothing past 1e36 hundredths of a GB.
        { -5, "0 Bytes" },
        { -1e300, "0 Bytes" },
        { -HUGE_VAL, "0 Bytes" },
        { NAN, "0 Bytes" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(SizeText(1536, ','), "1,50 KB");
    const std::string largest = "1" + std::string(34, '0') + ".00 GB";
    EXPECT_EQ(SizeText(1e300), largest);
    EXPECT_EQ(SizeText(HUGE_VAL), largest);
}

TEST(SizeText, FieldNumbers)
{
    EXPECT_EQ(FieldNumber("2048"), 2048.0);
    EXPECT_EQ(FieldNumber("1023.7"), 1023.7);
    EXPECT_EQ(FieldNumber(" 12kb"), 12.0);
    EXPECT_FALSE(FieldNumber("abc"));
    EXPECT_FALSE(FieldNumber(""));
    // Long digit runs, and a byte just outside "0".."9" at each place of an eight-byte word.
    const struct {
        std::string_view field;
        double value;
    } cases[] = {
        { "12345678", 12345678.0 },
        { "1765000000", 1765000000.0 },
        { "000000001234567890", 1234567890.0 },
        { "999999999999999999", 999999999999999999.0 },
        { "1234567890123456789", 1234567890123456789.0 }, // longer than the quick path
        { "1234567:", 1234567.0 },
        { "1234/678", 1234.0 },
        { "12345678;9", 12345678.0 },
        { "123456789012345?78", 123456789012345.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldNumber(c.field), c.value) << c.field;
}

TEST(AgeText, HourBoundariesAndRounding)
{
    const long long server = 1'700'000'000LL - 1'700'000'000LL % 3600 + 1800; // half past an hour
    struct Case {
        long long hours;
        const char* text;
    };
    const Case cases[] = {
        { 0, "000" },
        { 24, "000" },
        { 25, "001" },
        { 36, "002" },
        { 60, "002" },
        { 84, "004" },
        { 240, "010" },
        { 2400, "100" },
        { 23976, "999" },
        { 24000, "1000" },
        { -5, "000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeText(server - c.hours * 3600, server), c.text) << c.hours;

    // Clock hours crossed, not elapsed time: 24 h 2 min apart can cross 25 boundaries.
    const long long top = server - 1800; // on the hour
    EXPECT_EQ(AgeText(top - 24 * 3600 - 60, top + 60), "001");
    EXPECT_EQ(AgeText(top - 24 * 3600 + 60, top + 3540), "000");
    EXPECT_EQ(AgeText(std::nullopt, server), "000");
}

// Post dates read as numbers far outside any clock: held within +-9e18 seconds, so a post dated
// far in the future is "000" and one far in the past a large age, never a wrapped number.
TEST(AgeText, PostDatesBeyondAnyClock)
{
    const long long server = 1'765'447'200;
    EXPECT_EQ(PostSecondsOf(1e30), 9'000'000'000'000'000'000LL);
    EXPECT_EQ(PostSecondsOf(-1e30), -9'000'000'000'000'000'000LL);
    EXPECT_EQ(PostSecondsOf(HUGE_VAL), 9'000'000'000'000'000'000LL);
    EXPECT_EQ(PostSecondsOf(NAN), 0);
    EXPECT_EQ(PostSecondsOf(1765270800.7), 1765270800);
    EXPECT_EQ(AgeText(PostSecondsOf(1e30), server), "000");
    EXPECT_EQ(AgeText(PostSecondsOf(*FieldNumber("1e30")), server), "000");
    EXPECT_EQ(AgeText(PostSecondsOf(-1e30), server), "104166666687100");
}

} // namespace
} // namespace quillon
