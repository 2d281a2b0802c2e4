#pragma once
// The service's clock as the program keeps it: the text the service sent, read as a date-time
// when it is needed and written back in the same form after each second.
#include "base/Clock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

enum class DateTimeStyle {
    Iso, // "2026-12-12 13:05:09"
    Us, // "12/12/2026 1:05:09 PM"
};

struct ServerDateTime {
    std::chrono::sys_seconds at; // the wall-clock reading, taken as if it were UTC
    DateTimeStyle style = DateTimeStyle::Iso;
};

// Reads "YYYY-MM-DD HH:MM:SS" or "M/D/YYYY h:mm:ss AM/PM" (blanks around it allowed; a date
// alone means midnight; the US form also takes a 24-hour time without AM/PM). Nothing when the
// text is not a valid date-time.
std::optional<ServerDateTime> ParseServerTime(std::string_view text);

// The text of a date-time in the given style.
std::string FormatServerTime(std::chrono::sys_seconds at, DateTimeStyle style);

// The local wall clock of `clock`, as a date-time reading.
std::chrono::sys_seconds LocalWallClock(Clock& clock);

// One tick of the service clock: `serverTime` plus one second, in the form it came in. A text
// that cannot be read as a date-time is replaced by the local clock (and a line is logged), so
// the clock keeps running when the service's reply was unusable.
std::string AdvanceServerTime(std::string_view serverTime, Clock& clock);

} // namespace quillon
