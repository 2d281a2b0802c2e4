/*
 * Gives the real clock: a steady millisecond tick for measuring intervals, the local time of day
 * in seconds, the wall clock and a blocking sleep, with one shared instance as the default.
 */
#include "base/Clock.h"

#include <ctime>
#include <thread>

namespace quillon {

std::int64_t SystemClock::TickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int SystemClock::SecondsSinceLocalMidnight()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // At 13:05:09 local time this gives 13*3600 + 5*60 + 9 = 47109.
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::chrono::system_clock::time_point SystemClock::Now()
{
    return std::chrono::system_clock::now();
}

void SystemClock::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& DefaultClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace quillon
