// The ServerTime reply, read and moved on by a clock.
#include "app/ServerClock.h"
#include "base/Clock.h"

#include "FuzzInput.h"

using namespace quillon;

namespace {
// A clock fixed at tick 5000 ms, 43210 seconds past midnight (12:00:10), the epoch as now, and a
// sleep that returns at once. This way AdvanceServerTime's result depends only on the input.
class StillClock final : public Clock {
public:
    std::int64_t TickMs() override { return 5000; }
    int SecondsSinceLocalMidnight() override { return 43210; }
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::time_point {}; }
    void SleepMs(int) override { }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Bytes(data, size);
    ParseServerTime(text);
    StillClock clock;
    AdvanceServerTime(text, clock);
    return 0;
}
