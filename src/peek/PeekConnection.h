#pragma once
// Carries one peek session over a connection: the socket's events go into the session, its
// actions go out to the socket and to the peek window. The window program and quillon-cli each
// supply the socket and the window part; the talk itself is the session's alone.
#include "base/Config.h"
#include "peek/NntpPeekSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillon {

class Clock;
struct Runtime;

// An event-driven connection to the news server. Open starts connecting and returns at once;
// the owner reports Connected, Received and Lost to the PeekConnection as they happen.
class NntpTransport {
public:
    virtual ~NntpTransport() = default;
    virtual void Open(const NntpSettings& server) = 0;
    virtual void Send(std::string_view bytes) = 0;
    virtual void Close() = 0;
};

// What the peek window does for the session: the time-out timer and the message window.
class PeekHost {
public:
    virtual ~PeekHost() = default;
    virtual void ArmTimeOut(std::int64_t ms) = 0;
    virtual void StopTimeOut() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // Decodes and lists the article (DecodePeekArticle) and later hands the result to the
    // connection's Decoded; never from inside this call.
    virtual void Decode(std::string article, const std::filesystem::path& tmpDir) = 0;
    // The session is over; the window may go (the socket is closed already).
    virtual void SessionClosed() = 0;
};

class PeekConnection {
public:
    PeekConnection(ProgramState& state, NntpSettings server, std::filesystem::path tmpDir, Clock& clock,
        NntpTransport& transport, PeekHost& host);

    // Starts connecting and the time-out.
    void PeekerConnect();
    // The connection is up; the server's greeting starts the talk.
    void Connected() { }
    void Received(std::string_view bytes) { Apply(session_.NntpReply(bytes)); }
    // Refused, failed or closed by the server.
    void Lost() { Apply(session_.ConnectionLost()); }
    void TimerFired() { Apply(session_.TimeOut()); }
    void Decoded(std::string listing) { Apply(session_.Decoded(std::move(listing))); }
    void UnloadMe() { Apply(session_.UnloadMe()); }

    bool Finished() const { return session_.Finished(); }
    const NntpPeekSession& Session() const { return session_; }

private:
    void Apply(PeekActions actions);

    NntpSettings server_;
    std::filesystem::path tmpDir_;
    NntpPeekSession session_;
    NntpTransport& transport_;
    PeekHost& host_;
};

// Starts a peek of `messageId` through `openPeeker` (which creates the peek window or its
// stand-in and calls PeekerConnect) and lets events run until the session has set PeekResult.
// Returns that result and clears PeekResult and PeekMessageId.
std::string PeekMessage(
    ProgramState& state, const std::string& messageId, const std::function<void()>& openPeeker, const Runtime& runtime);

// The file element `fileNumber` (1-based) of NZB text: the text after its "<file "; "" when the
// document has fewer files.
std::string NzbFileElement(std::string_view nzbText, int fileNumber);

// A message id as the user may type it, with or without its angle brackets, in brackets.
std::string BracketedMessageId(std::string_view id);

enum class PostPeekStep { Fetched, NoNzb, NoFile, NoSegment };

struct PostPeekTarget {
    PostPeekStep step = PostPeekStep::NoNzb;
    std::string messageId;
};

// Steps 2 to 4 of a peek from the customiser: `fetchNzbPath` fetches the post's NZB and gives
// its path (anything without a "/" or "\" is no path); the first segment of file `fileNumber`.
PostPeekTarget PeekTargetOfPost(const std::function<std::string()>& fetchNzbPath, int fileNumber);

// One peek of an article: its message id in, the session's result out (a listing, "PWD",
// "Failed", a server's message...). It returns on every way the session ends.
using MessagePeek = std::function<std::string(const std::string& messageId)>;

// True when a peek's result is a listing of the archive ("name-@-size|..."), not a failure.
bool IsPeekListing(std::string_view result);

struct PostPeekOutcome {
    PostPeekStep step = PostPeekStep::NoNzb;
    std::string result; // the peek's result; empty unless step is Fetched
};

// The peek of file `fileNumber` (1-based) of a post, as the customiser's "Rar Peek" and
// quillon-cli's peek run it: PeekTargetOfPost, then `peek` on the message id found.
PostPeekOutcome PeekPostFile(const std::function<std::string()>& fetchNzbPath, int fileNumber, const MessagePeek& peek);

} // namespace quillon
