#pragma once
// What the core needs from its surroundings, handed in rather than reached for: the clock, the
// HTTP engine, "let pending window events run" and the progress bar. The window programs fill it
// with the real things; tests with fakes they drive directly.
#include <cstddef>
#include <functional>

namespace quillon {

class Clock;
class HttpEngine;

struct ProgressSink {
    std::function<void(std::size_t maximum)> start; // before a download: value 0, maximum in bytes
    std::function<void(std::size_t bytes)> advance; // bytes received since the last call
    std::function<void()> reset; // back to 0 at the end of a download
};

struct Runtime {
    Clock* clock = nullptr;
    HttpEngine* http = nullptr;
    std::function<void()> pumpEvents; // lets pending window events run once
    ProgressSink progress;

    void Pump() const
    {
        if (pumpEvents)
            pumpEvents();
    }
};

} // namespace quillon
