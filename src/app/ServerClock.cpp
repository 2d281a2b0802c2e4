/*
 * Reads the service's clock text in an ISO or a US form with small digit and separator readers
 * that share one cursor, checks the result against the chrono calendar and writes it back in the
 * style it came in. ParseServerTime tries ISO first; AdvanceServerTime adds a second, or falls
 * back to the local wall clock in ISO style. No reading is converted between time zones.
 */
#include "app/ServerClock.h"

#include "base/Log.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace quillon {
namespace {
using namespace std::chrono;

// Reads digits into `value`; at least `minDigits`, at most `maxDigits`.
bool ReadNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& value)
{
    // Stops at the first non-digit or at maxDigits, so with a maximum of 2, "123" yields 12 and
    // leaves pos on the "3"; the caller's next Expect then fails.
    int digits = 0;
    value = 0;
    while (pos < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits;
}

bool Expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "h:mm:ss" or "h:mm" with an optional " AM" / " PM" (only when `allowMeridiem`).
bool ReadTime(std::string_view text, std::size_t& pos, bool allowMeridiem, Fields& f)
{
    if (!ReadNumber(text, pos, 1, 2, f.hour) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, 2, f.minute))
        return false;
    // Seconds are optional, but a colon once read must be followed by exactly two digits: "1:05:"
    // fails.
    if (Expect(text, pos, ':') && !ReadNumber(text, pos, 2, 2, f.second))
        return false;
    if (!allowMeridiem)
        return f.hour <= 23;
    // The look-ahead uses its own index, so pos moves past the blanks only when AM or PM is found;
    // the blanks may also be absent, as in "1:05PM".
    std::size_t at = pos;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at + 2 <= text.size()) {
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
        if ((a == 'A' || a == 'P') && m == 'M') {
            if (f.hour < 1 || f.hour > 12)
                return false;
            // 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
            f.hour = (f.hour % 12) + (a == 'P' ? 12 : 0);
            pos = at + 2;
            return true;
        }
    }
    return f.hour <= 23;
}

std::optional<ServerDateTime> Build(const Fields& f, DateTimeStyle style)
{
    const year_month_day date { year { f.year }, month { static_cast<unsigned>(f.month) },
        day { static_cast<unsigned>(f.day) } };
    // ok() rejects dates such as February 30; hours were already bounded by ReadTime, so only
    // minutes and seconds are checked here.
    if (!date.ok() || f.minute > 59 || f.second > 59)
        return std::nullopt;
    const sys_seconds at = sys_days { date } + hours { f.hour } + minutes { f.minute } + seconds { f.second };
    return ServerDateTime { at, style };
}

std::optional<ServerDateTime> ParseIso(std::string_view text)
{
    Fields f;
    std::size_t pos = 0;
    if (!ReadNumber(text, pos, 4, 4, f.year) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, f.month)
        || !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, f.day))
        return std::nullopt;
    // A date alone leaves hour, minute and second at 0, which is midnight.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T')
            return std::nullopt;
        ++pos;
        if (!ReadTime(text, pos, false, f))
            return std::nullopt;
    }
    // Any character left over, such as a time zone suffix, rejects the whole text.
    if (pos != text.size())
        return std::nullopt;
    return Build(f, DateTimeStyle::Iso);
}

std::optional<ServerDateTime> ParseUs(std::string_view text)
{
    Fields f;
    std::size_t pos = 0;
    if (!ReadNumber(text, pos, 1, 2, f.month) || !Expect(text, pos, '/') || !ReadNumber(text, pos, 1, 2, f.day)
        || !Expect(text, pos, '/') || !ReadNumber(text, pos, 4, 4, f.year))
        return std::nullopt;
    if (pos < text.size()) {
        // The US form needs exactly one blank between the date and the time.
        if (!Expect(text, pos, ' '))
            return std::nullopt;
        if (!ReadTime(text, pos, true, f))
            return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    return Build(f, DateTimeStyle::Us);
}

} // namespace

std::optional<ServerDateTime> ParseServerTime(std::string_view text)
{
    text = Trimmed(text);
    // A US date fails the ISO reader at once, since its first number has fewer than four digits.
    if (auto iso = ParseIso(text))
        return iso;
    return ParseUs(text);
}

std::string FormatServerTime(sys_seconds at, DateTimeStyle style)
{
    // floor keeps the day right for readings before 1970, where truncation would round toward
    // zero.
    const sys_days dayPoint = floor<days>(at);
    const year_month_day date { dayPoint };
    const hh_mm_ss<seconds> time { at - dayPoint };
    const int y = static_cast<int>(date.year());
    const unsigned mo = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    const long h = time.hours().count();
    const long mi = time.minutes().count();
    const long s = time.seconds().count();
    char text[48];
    if (style == DateTimeStyle::Iso) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", y, mo, d, h, mi, s);
    } else {
        // Hour 0 shows as 12 AM and 13 as 1 PM, so 13:05:09 on 12 December 2026 prints "12/12/2026
        // 1:05:09 PM".
        const long h12 = h % 12 == 0 ? 12 : h % 12;
        std::snprintf(text, sizeof text, "%u/%u/%d %ld:%02ld:%02ld %s", mo, d, y, h12, mi, s, h < 12 ? "AM" : "PM");
    }
    return text;
}

sys_seconds LocalWallClock(Clock& clock)
{
    // The local broken-down time is rebuilt as if it were UTC, the same way parsed service
    // readings are kept.
    const std::time_t now = system_clock::to_time_t(clock.Now());
    std::tm local {};
    localtime_r(&now, &local);
    const year_month_day date { year { local.tm_year + 1900 }, month { static_cast<unsigned>(local.tm_mon + 1) },
        day { static_cast<unsigned>(local.tm_mday) } };
    return sys_days { date } + hours { local.tm_hour } + minutes { local.tm_min } + seconds { local.tm_sec };
}

std::string AdvanceServerTime(std::string_view serverTime, Clock& clock)
{
    if (const auto parsed = ParseServerTime(serverTime))
        return FormatServerTime(parsed->at + seconds { 1 }, parsed->style);
    LogLine(
        "service clock: \"" + std::string(serverTime.substr(0, 80)) + "\" is not a date-time; using the local clock");
    // The fallback is always ISO, whatever form the service used before.
    return FormatServerTime(LocalWallClock(clock), DateTimeStyle::Iso);
}

} // namespace quillon
