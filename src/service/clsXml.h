#pragma once
// The service client's request engine: one request at a time, polled until it completes or its
// time limit passes, letting window events run between polls. Failures come back as "" (the
// callers test for "" or for the marker they expect); HTTP status codes are never looked at.
#include "base/HttpEngine.h"
#include "base/Runtime.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// How one polled request is made.
struct PolledRequest {
    std::string method = "GET";
    std::string url;
    bool formHeaders = true; // "Content-Type" and "Content-Encoding" form headers
    std::optional<std::string> body; // only SubmitDataAsString sends one
    std::optional<int> limitMs; // nothing: wait until complete
    bool pauseOnGiveUp = true; // 10 ms pause before giving up
    bool synchronous = false; // blocks without letting window events run
    std::size_t maxBytes = kMaxReplyBytes; // a larger reply gives ""
};

class clsXml {
public:
    explicit clsXml(const Runtime& runtime);

    // The last URL given to GetDataAsString, trimmed of blanks; "" until then.
    const std::string& Url() const { return url_; }

    // GET without headers; "" when no reply came within 2000 ms.
    std::string GetDataAsString(std::string_view url);
    // Form POST with `data` as its body; "" when no reply came within 15000 ms.
    std::string SubmitDataAsString(std::string_view url, std::string_view data);
    // Any polled request; the endpoint methods are built on it.
    std::string Send(const PolledRequest& request);

private:
    const Runtime& runtime_;
    std::string url_;
};

inline constexpr int kGetDataLimitMs = 2000;
inline constexpr int kSubmitDataLimitMs = 15000;
// How long one poll waits for the network before window events run again.
inline constexpr int kPollWaitMs = 10;

} // namespace quillon
