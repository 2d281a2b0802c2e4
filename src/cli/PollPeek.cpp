/*
 * Runs one archive peek from the command line without a window event loop. A non-blocking TCP
 * socket polled by hand stands in for the news transport, and a host object keeps the session's
 * time-out on a clock. PeekFromCli builds a PeekConnection over both and gives PeekMessage a pump.
 * Each turn of the pump first hands over a decoded article if one waits; otherwise it polls the
 * socket for up to the time left, then fires the timer when due. PeekOverSocketLoop wraps this as
 * a callable that reads the news server from Control.ini on every peek.
 */
#include "cli/PollPeek.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Runtime.h"
#include "peek/PeekConnection.h"
#include "peek/cDecoder.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace quillon::cli {
namespace {

// A plain TCP connection polled by hand. Events found by Poll go to the PeekConnection.
class PollSocket final : public NntpTransport {
public:
    ~PollSocket() override { CloseFd(); }

    void SetConnection(PeekConnection* connection) { connection_ = connection; }

    void Open(const NntpSettings& server) override
    {
        // Setting failed_ instead of calling Lost here makes the next Poll report the loss, so the
        // session learns of it through its normal event path rather than inside Open.
        if (server.tls) {
            LogLine("quillon-cli: TLS news servers are reached by the window program only");
            failed_ = true;
            return;
        }
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // Only the first address getaddrinfo returns is tried. The unique_ptr below frees the list
        // on every return path.
        if (getaddrinfo(server.host.c_str(), std::to_string(server.port).c_str(), &hints, &found) != 0
            || found == nullptr) {
            failed_ = true;
            return;
        }
        const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
        fd_ = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
        if (fd_ < 0) {
            failed_ = true;
            return;
        }
        // A non-blocking connect normally returns EINPROGRESS. Its completion is found in Poll
        // when the socket turns writable, and any other error fails at once.
        if (connect(fd_, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
            CloseFd();
            failed_ = true;
            return;
        }
        connecting_ = true;
    }

    void Send(std::string_view bytes) override
    {
        // Bytes sent while there is no socket are dropped. Bytes queued while connecting wait in
        // outbox_, because Flush holds them until the connect completes.
        if (fd_ >= 0)
            outbox_.append(bytes);
        Flush();
    }

    void Close() override
    {
        // Anything still queued after this flush is discarded by CloseFd; the close does not wait
        // for it.
        Flush(); // QUIT, when it fits into the socket's buffer
        CloseFd();
    }

    // Waits up to `waitMs` for the socket and hands on what happened.
    void Poll(int waitMs)
    {
        // A failure from Open is reported once, then cleared.
        if (failed_) {
            failed_ = false;
            connection_->Lost();
            return;
        }
        // With no socket the call still sleeps for waitMs, so the pump does not spin and a pending
        // time-out can come due.
        if (fd_ < 0) {
            poll(nullptr, 0, waitMs);
            return;
        }
        // POLLOUT is asked for only while connecting or with bytes queued. A writable idle socket
        // would otherwise wake poll at once on every turn.
        pollfd watch { fd_, static_cast<short>(POLLIN | (connecting_ || !outbox_.empty() ? POLLOUT : 0)), 0 };
        // A time-out or a poll error leaves this turn without events.
        if (poll(&watch, 1, waitMs) <= 0)
            return;
        if (connecting_ && (watch.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            connecting_ = false;
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR holds the outcome of the non-blocking connect. A nonzero value, or a failed
            // query, closes the socket and reports the connection lost.
            if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                CloseFd();
                connection_->Lost();
                return;
            }
            connection_->Connected();
        }
        // POLLHUP and POLLERR also lead to ReadAll, where recv returns 0 or an error and Lost
        // follows.
        if (fd_ >= 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            ReadAll();
        Flush();
    }

private:
    // Reads until recv would block, handing each chunk on as it arrives. The loop condition stops
    // it if the socket was closed while Received ran. A recv of 0 (peer closed) or a hard error
    // closes the socket and reports Lost.
    void ReadAll()
    {
        char buffer[65536];
        while (fd_ >= 0) {
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                connection_->Received(std::string_view(buffer, static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            CloseFd();
            connection_->Lost();
            return;
        }
    }

    void Flush()
    {
        // Nothing is sent while connecting, since the connect has not completed yet.
        while (fd_ >= 0 && !connecting_ && !outbox_.empty()) {
            const ssize_t put = send(fd_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL);
            if (put <= 0)
                return; // would block (or failed: the read side reports it)
            outbox_.erase(0, static_cast<std::size_t>(put));
        }
    }

    void CloseFd()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        // Clearing the outbox keeps bytes queued for this socket from going out on any later one.
        outbox_.clear();
    }

    PeekConnection* connection_ = nullptr;
    int fd_ = -1;
    bool connecting_ = false;
    bool failed_ = false;
    std::string outbox_;
};

// The peek window's part: the time-out on the clock; messages are left to the command, which
// prints the result.
class CliPeekHost final : public PeekHost {
public:
    explicit CliPeekHost(Clock& clock)
        : clock_(clock)
    {
    }
    // The deadline is absolute on the clock's millisecond tick. Arming again replaces the earlier
    // deadline.
    void ArmTimeOut(std::int64_t ms) override
    {
        armed_ = true;
        deadline_ = clock_.TickMs() + ms;
    }
    void StopTimeOut() override { armed_ = false; }
    void ShowMessage(const std::string&) override { }
    void SessionClosed() override { armed_ = false; }
    // Decoding is deferred: the article is only stored here and decoded by the pump, outside the
    // connection's call. A second Decode before TakeDecoded replaces the first article.
    void Decode(std::string article, const std::filesystem::path& tmpDir) override
    {
        pendingArticle_ = std::move(article);
        tmpDir_ = tmpDir;
    }

    // The article handed out by the session, decoded here, between events.
    std::optional<std::string> TakeDecoded()
    {
        if (!pendingArticle_)
            return std::nullopt;
        std::string listing = DecodePeekArticle(*pendingArticle_, tmpDir_);
        pendingArticle_.reset();
        return listing;
    }

    // Returns how long the pump may block: 1000 when nothing is armed, else the time left clamped
    // to 0..1000. A deadline 2500 ms away gives 1000, 300 ms away gives 300, and a passed one
    // gives 0.
    int WaitMs() const
    {
        if (!armed_)
            return 1000;
        return static_cast<int>(std::clamp<std::int64_t>(deadline_ - clock_.TickMs(), 0, 1000));
    }
    // Checked after every poll, so the timer fires within about one poll wait of the deadline.
    bool Due() const { return armed_ && clock_.TickMs() >= deadline_; }

private:
    Clock& clock_;
    bool armed_ = false;
    std::int64_t deadline_ = 0;
    std::optional<std::string> pendingArticle_;
    std::filesystem::path tmpDir_;
};

} // namespace

std::string PeekFromCli(ProgramState& state, const std::string& messageId, const NntpSettings& server,
    const std::filesystem::path& tmpDir, Clock& clock)
{
    PollSocket socket;
    CliPeekHost host(clock);
    // The connection is created only by openPeeker, and pumpEvents dereferences it, so PeekMessage
    // must open the peeker before it pumps.
    std::unique_ptr<PeekConnection> connection;
    Runtime waiting;
    waiting.clock = &clock;
    waiting.pumpEvents = [&] {
        // A waiting decoded article is delivered first and the turn ends without polling, so
        // Decoded runs before any further socket events.
        if (std::optional<std::string> listing = host.TakeDecoded()) {
            connection->Decoded(std::move(*listing));
            return;
        }
        socket.Poll(host.WaitMs());
        if (host.Due())
            connection->TimerFired();
    };
    auto openPeeker = [&] {
        connection = std::make_unique<PeekConnection>(state, server, tmpDir, clock, socket, host);
        // The socket must know the connection before any Poll, because a failure recorded by Open
        // is reported through it.
        socket.SetConnection(connection.get());
        connection->PeekerConnect();
    };
    return PeekMessage(state, messageId, openPeeker, waiting);
}

MessagePeek PeekOverSocketLoop(ProgramState& state, const LocalStore& store)
{
    // The folders are made once, when the peek callable is built, not on each peek.
    store.CreateFolders();
    // Each call builds a new socket, host and connection through PeekFromCli, on the server
    // Control.ini names at that moment.
    return [&state, &store](const std::string& messageId) {
        return PeekFromCli(state, messageId, ConfiguredNntpServer(store.ControlIni()), store.TmpDir(), DefaultClock());
    };
}

} // namespace quillon::cli
