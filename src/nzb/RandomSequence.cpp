#include "nzb/RandomSequence.h"

namespace quillon {

double RandomSequence::Next()
{
    state_ = (state_ * kMultiplier + kIncrement) & kMask;
    return static_cast<double>(state_) / static_cast<double>(kMask + 1u);
}

int RandomSequence::Draw(int count)
{
    // In double precision value * count never rounds up to count (24-bit value, small count).
    const int drawn = static_cast<int>(Next() * count) + 1;
    return drawn > count ? count : drawn;
}

} // namespace quillon
