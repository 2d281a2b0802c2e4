#pragma once
// The HTTP engine under both request paths of the service client. A transfer is started and then
// stepped by its caller, who decides how long to wait and what to do between steps (let window
// events run, check a time limit): the request rules stay in plain code, the sockets here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

// No reply of the service comes near this; a body that would grow past a request's cap ends the
// transfer as failed, with nothing of it kept.
inline constexpr std::size_t kMaxReplyBytes = std::size_t { 512 } << 20;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body; // sent only when set (also an empty one)
    bool bypassCache = false; // ask every cache on the way for a fresh reply
    long connectTimeoutMs = 0; // 0: the library's default
    std::size_t maxBodyBytes = kMaxReplyBytes;
};

class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    // Moves the transfer on, waiting at most `waitMs` for the network. True once it has ended,
    // with a complete reply or with an error.
    virtual bool Step(int waitMs) = 0;
    virtual bool Failed() const = 0;
    virtual const std::string& Error() const = 0;
    // The reply body received so far, byte for byte.
    virtual std::string& Body() = 0;
};

using BytesReceived = std::function<void(std::size_t)>;

// A transfer that receives no byte of its reply for this long has failed, whatever limit its
// request has otherwise (a service that stalls after the headers, or never answers).
inline constexpr long kNoProgressLimitMs = 30000;

// Tells, step by step, whether a transfer has gone quiet for longer than kNoProgressLimitMs.
class ProgressWatch {
public:
    explicit ProgressWatch(std::int64_t nowMs)
        : lastMs_(nowMs)
    {
    }
    // True when nothing has arrived for too long; `received` is the body's size so far.
    bool Stalled(std::size_t received, std::int64_t nowMs)
    {
        if (received != received_) {
            received_ = received;
            lastMs_ = nowMs;
            return false;
        }
        return nowMs - lastMs_ > kNoProgressLimitMs;
    }

private:
    std::size_t received_ = 0;
    std::int64_t lastMs_;
};

class HttpEngine {
public:
    virtual ~HttpEngine() = default;
    // `onBytes` runs after every piece of the body that arrives (at most `maxPiece` bytes each).
    virtual std::unique_ptr<HttpTransfer> Start(
        const HttpRequest& request, BytesReceived onBytes = {}, std::size_t maxPiece = 0)
        = 0;
};

} // namespace quillon
