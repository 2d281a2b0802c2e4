/*
 * Tests AdvanceServerTime, which reads a time string from the server, adds one second and writes
 * it back in the layout it came in: ISO, or US with a 12-hour clock. It also tests that
 * ParseServerTime refuses anything that is not a valid date and time. When the reply cannot be
 * read, the time falls back to the injected clock and one log line quotes the reply.
 */
#include "app/ServerClock.h"
#include "base/Log.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

TEST(ServerClock, AdvancesOneSecondInTheFormItCameIn)
{
    test::FakeClock clock;
    // Each pair is input and expected output. US input in 24-hour form or as a date alone comes
    // back in 12-hour form with AM or PM in capitals, and one-digit months and days stay one
    // digit. Surrounding spaces and a CRLF are stripped from ISO input before it is read.
    const std::pair<const char*, const char*> cases[] = {
        { "2026-12-12 13:05:09", "2026-12-12 13:05:10" },
        { "2026-12-31 23:59:59", "2027-01-01 00:00:00" },
        { "2028-02-28 23:59:59", "2028-02-29 00:00:00" }, // leap year
        { "2026-03-04", "2026-03-04 00:00:01" }, // a date alone is midnight
        { " 2026-03-04 07:08:09\r\n", "2026-03-04 07:08:10" },
        { "12/12/2026 1:05:09 PM", "12/12/2026 1:05:10 PM" },
        { "12/12/2026 11:59:59 AM", "12/12/2026 12:00:00 PM" },
        { "12/31/2026 11:59:59 PM", "1/1/2027 12:00:00 AM" },
        { "1/2/2026 12:00:00 am", "1/2/2026 12:00:01 AM" },
        { "1/2/2026 13:00:00", "1/2/2026 1:00:01 PM" },
        { "1/2/2026", "1/2/2026 12:00:01 AM" },
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(AdvanceServerTime(before, clock), after) << before;
}

TEST(ServerClock, RefusesWhatIsNoDateTime)
{
    // Each text breaks one rule: no date at all, month 13, a day past the end of the month, hour
    // 24, a two-digit year, trailing words, month zero, or a 24-hour hour together with PM.
    const char* bad[] = { "", "abc", "2026-13-01 00:00:00", "2026-02-30 10:00:00", "2026-01-01 24:00:00", "13/1/2026",
        "1/1/26", "2026-01-01 10:00:00 trailing", "0/1/2026 1:00:00 PM", "1/1/2026 13:00:00 PM", "<html>error</html>" };
    for (const char* text : bad)
        EXPECT_FALSE(ParseServerTime(text).has_value()) << text;
}

TEST(ServerClock, UnreadableReplyFallsBackToTheLocalClockAndLogs)
{
    std::vector<std::string> lines;
    // The old sink is kept and put back before the first ASSERT, so an early return cannot leave
    // the capturing lambda installed.
    const LogSink previous = SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
    test::FakeClock clock;
    // Seeding the fake clock with the real time gives the fallback a current time to start from.
    clock.SetNow(std::chrono::system_clock::now());
    const std::string first = AdvanceServerTime("Service busy", clock);
    SetLogSink(previous);

    ASSERT_TRUE(ParseServerTime(first).has_value()) << first;
    // Exactly one line is logged, and it quotes the unreadable reply.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Service busy"), std::string::npos);
    // From then on the clock runs on its own.
    EXPECT_EQ(
        ParseServerTime(AdvanceServerTime(first, clock))->at, ParseServerTime(first)->at + std::chrono::seconds(1));
}

} // namespace
} // namespace quillon
