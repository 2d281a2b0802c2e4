#pragma once
// Time as the programs see it: a millisecond tick count for time limits, the wall clock for
// tokens and ages, and a sleep. Tests install a fake that they advance by hand.
#include <chrono>
#include <cstdint>

namespace quillon {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; only differences matter.
    virtual std::int64_t TickMs() = 0;
    // Seconds since local midnight, 0..86399.
    virtual int SecondsSinceLocalMidnight() = 0;
    virtual std::chrono::system_clock::time_point Now() = 0;
    virtual void SleepMs(int ms) = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t TickMs() override;
    int SecondsSinceLocalMidnight() override;
    std::chrono::system_clock::time_point Now() override;
    void SleepMs(int ms) override;
};

// The program's clock when nothing else is installed.
Clock& DefaultClock();

} // namespace quillon
