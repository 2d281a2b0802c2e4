#pragma once
// The program's pseudo-random numbers: a 24-bit linear congruential generator (the one BASIC's
// Rnd uses) that always starts from the same state. It is never seeded, so every run of the
// program draws the same sequence; a fresh object is a fresh start.
#include <cstdint>

namespace quillon {

class RandomSequence {
public:
    // The next number of the sequence, uniform in [0, 1).
    double Next();

    // 1 + the integer part of Next() * count: uniform over 1..count (count >= 1).
    int Draw(int count);

private:
    std::uint32_t state_ = kStartState;

    static constexpr std::uint32_t kStartState = 0x50000;
    static constexpr std::uint32_t kMultiplier = 0x43FD43FD;
    static constexpr std::uint32_t kIncrement = 0xC39EC3;
    static constexpr std::uint32_t kMask = 0xFFFFFF;
};

} // namespace quillon
