#pragma once
// The loader's own service requests.
#include "app/Runtime.h"

#include <string>
#include <string_view>

namespace quillon {

// The loader's reachability probe: the reply text ("Yes" when the service is up), "" after 10 s.
std::string LoaderIsAvaliable(const Runtime& runtime, std::string_view serviceHost);

// True when a POST to a well-known public site completes within 5 s, whatever the reply; tells a
// missing internet connection apart from an unreachable service.
bool IsYahooAvaliable(const Runtime& runtime, std::string_view probeUrl);

inline constexpr int kLoaderLimitMs = 10000;
inline constexpr int kInternetProbeLimitMs = 5000;

} // namespace quillon
