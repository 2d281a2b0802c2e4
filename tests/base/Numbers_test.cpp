/*
 * Checks number parsing and the helpers built on it. Val reads the longest leading number,
 * CountValue holds results within kLargestCount, NumberText formats doubles and ProgressPercent
 * gives a bounded whole percent. One test switches the C library's numeric locale to one with a
 * decimal comma to show parsing does not follow it.
 */
#include "base/Numbers.h"
#include "base/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quillon {
namespace {

TEST(Val, LeadingNumbers)
{
    // Overflow gives plus or minus HUGE_VAL and underflow gives 0. A dangling exponent such as
    // "1e" is dropped, and a zero mantissa stays zero even with a huge exponent.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        { "2", 2 },
        { "-1", -1 },
        { "+7", 7 },
        { "abc", 0 },
        { "", 0 },
        { "1024.0", 1024 },
        { " 12kb", 12 },
        { "20.5", 20.5 },
        { ".5", 0.5 },
        { "5.", 5 },
        { "1e3", 1000 },
        { "1e", 1 },
        { "2.5E-1x", 0.25 },
        { "-", 0 },
        { "1e999", HUGE_VAL },
        { "-1e999", -HUGE_VAL },
        { "1e-999", 0 },
        { "0.000e999", 0 },
        { "0.001e310", 1e307 },
        { "123456789012345678901234567890", 123456789012345678901234567890.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(c.text), c.value) << c.text;
}

// Where the C library's decimal separator is a comma, "20.5" still reads as 20.5. A German
// locale is built for the test when the system has none.
TEST(Val, TheSameInEveryLocale)
{
    test::TempDir dir;
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!comma) {
        const std::string build
            = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(build.c_str()) == 0) {
            ::setenv("LOCPATH", dir.path().c_str(), 1);
            comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            ::unsetenv("LOCPATH");
        }
    }
    // Skipped unless the switch took effect and the locale really uses a comma.
    if (!comma || std::localeconv()->decimal_point != std::string(","))
        GTEST_SKIP() << "no locale with a decimal comma";
    const double read = Val("20.5");
    const double exponent = Val("1.5e2");
    const double text = CountValue(" 7.25 ");
    // The locale is put back to "C" before any check, so a failing check does not leave the rest
    // of the run on the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(read, 20.5);
    EXPECT_EQ(exponent, 150);
    EXPECT_EQ(text, 7.25);
}

TEST(CountValue, HeldWithinTheLargestCount)
{
    EXPECT_EQ(CountValue("5625"), 5625);
    EXPECT_EQ(CountValue("1e999"), kLargestCount);
    EXPECT_EQ(CountValue("-1e999"), -kLargestCount);
    EXPECT_EQ(CountValue("abc"), 0);
    // The two held values cancel to exactly 0, and NaN prints as "0".
    EXPECT_EQ(NumberText(CountValue("1e999") + CountValue("-1e999")), "0");
    EXPECT_EQ(NumberText(NAN), "0");
    EXPECT_EQ(NumberText(-HUGE_VAL), "-1.79769313486232e+308");
    EXPECT_EQ(NumberText(kLargestCount), "999999999999999");
}

TEST(ProgressPercent, HeldBetweenNoneAndAll)
{
    // Whole percents are truncated: 199 of 200 gives 99. Done beyond total is held at 100, and a
    // zero total gives 0 instead of a division by zero.
    EXPECT_EQ(ProgressPercent(0, 200), 0);
    EXPECT_EQ(ProgressPercent(199, 200), 99);
    EXPECT_EQ(ProgressPercent(200, 200), 100);
    EXPECT_EQ(ProgressPercent(16'951'000, 1'000), 100); // an announced size that lies
    EXPECT_EQ(ProgressPercent(5, 0), 0);
    EXPECT_EQ(ProgressPercent(~0ULL - 1, ~0ULL), 99); // no overflow on the way
}

} // namespace
} // namespace quillon
