#pragma once
// A clock that moves only when told: tests of long time limits advance it from the
// "let pending events run" callback instead of waiting.
#include "base/Clock.h"

#include <atomic>
#include <functional>

namespace quillon::test {

class FakeClock final : public Clock {
public:
    std::int64_t TickMs() override { return tick_; }
    int SecondsSinceLocalMidnight() override { return secondsOfDay_; }
    std::chrono::system_clock::time_point Now() override { return now_; }
    void SleepMs(int ms) override
    {
        slept_ += ms;
        tick_ += ms;
    }

    void Advance(std::int64_t ms) { tick_ += ms; }
    void SetSecondsOfDay(int seconds) { secondsOfDay_ = seconds; }
    void SetNow(std::chrono::system_clock::time_point now) { now_ = now; }
    std::int64_t Slept() const { return slept_; }

    // A pump callback that moves the clock on by `ms` each time it runs.
    std::function<void()> AdvancingPump(std::int64_t ms)
    {
        return [this, ms] { Advance(ms); };
    }

private:
    std::atomic<std::int64_t> tick_ { 0 };
    std::int64_t slept_ = 0;
    int secondsOfDay_ = 0;
    std::chrono::system_clock::time_point now_ {};
};

} // namespace quillon::test
