#pragma once
// Whole-URL downloads and the request token.
#include "base/HttpEngine.h"
#include "base/Runtime.h"

#include <string>
#include <string_view>

namespace quillon {

class Clock;

// The whole reply of a GET, one char per received byte, never answered from a cache; connect
// time-out 10 s. Window events run between reads, the progress bar advances after every read of
// up to 8096 bytes and goes back to 0 at the end. "" when nothing could be read; what arrived
// before a broken connection is returned as it is.
// A reply larger than `maxBytes` gives "".
std::string GetUrlContent(const Runtime& runtime, std::string_view url, std::size_t maxBytes = kMaxReplyBytes);

// The "rnd" token: 2209161600 minus the seconds since local midnight, in decimal.
std::string RandomString(Clock& clock);

// True when the service answers its reachability probe with exactly "Yes".
bool IsAvaliable(const Runtime& runtime, std::string_view serviceHost);

inline constexpr std::size_t kUrlReadPiece = 8096;
inline constexpr long kUrlConnectTimeoutMs = 10000;

} // namespace quillon
