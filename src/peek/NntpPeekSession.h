#pragma once
// One archive peek over NNTP, without any input or output of its own: the socket's bytes and
// events go in, the things to do come out (send a command line, arm or stop the time-out, show
// a message, close the peek window). The listing, or the reason there is none, lands in the
// program-wide PeekResult.
#include "base/ProgramState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Clock;

inline constexpr const char* kNoResponseText = "No Responce From The Nntp Server !";
inline constexpr const char* kPasswordText = "The Rar Has A Password.";
inline constexpr const char* kPeekFailedText = "Failed";
inline constexpr std::int64_t kPeekTimeOutMs = 15000;

// The message id (in angle brackets) of segment number 1 of one file element of NZB text; ""
// when the element has no such segment. "amp;" and "#x26;" are removed, so an escaped
// ampersand is sent as a plain "&".
std::string GetPeekerId(std::string_view fileElement);

// One complete reply of the news server.
struct NntpReplyText {
    int code = 0; // the status line's three digits; 0 when it has none
    std::string statusLine; // without its line end
    // The reply as received: status line, and for a multi-line reply its lines as they came (dot
    // stuffing left in, as the article decoder expects) and the closing "." line.
    std::string text;
};

// Cuts the byte stream into replies however the network split it. A status line whose code
// announces a multi-line reply is collected up to its "." line; a line ".." there is data.
class NntpLineReader {
public:
    // Appends `bytes`; every reply completed by them is added to `replies`.
    void Feed(std::string_view bytes, std::vector<NntpReplyText>& replies);
    void Reset();
    // True while a multi-line reply has started and its "." line has not come.
    bool Collecting() const { return collecting_; }

private:
    void TakeLine(std::string_view line, std::vector<NntpReplyText>& replies);

    std::string pending_; // bytes after the last complete line
    bool collecting_ = false;
    NntpReplyText current_;
};

// True for the status codes whose reply goes on until a "." line.
bool IsMultiLineCode(int code);

struct NntpAccount {
    std::string user;
    std::string password;
};

struct PeekAction {
    enum class Kind {
        Send, // text: one command line, without its CR LF
        ArmTimeOut, // ms: fire TimeOut after this long
        StopTimeOut,
        ShowMessage, // text: for the message window
        Decode, // text: the whole BODY reply; decode and list it (off the window thread where
                // there is one) and hand the result to Decoded
        Close, // the session is over: close the socket and the peek window
    };
    Kind kind;
    std::string text;
    std::int64_t ms = 0;
};
using PeekActions = std::vector<PeekAction>;

enum class PeekState { Idle, Connecting, LogonSent, PasswordSent, BodySent, Collecting, Decoding, Complete };

class NntpPeekSession {
public:
    // `state` is the program-wide state (PeekMessageId, PeekResult, FileIndexRunning,
    // IsUnloading).
    NntpPeekSession(ProgramState& state, NntpAccount account, Clock& clock);

    // Starts the session for state.PeekMessageId; the socket is being connected.
    PeekActions PeekerConnect();
    // Bytes read from the socket.
    PeekActions NntpReply(std::string_view bytes);
    // The listing of the article handed out with Decode (DecodePeekArticle's result).
    PeekActions Decoded(std::string listing);
    // The connection failed or the server closed it.
    PeekActions ConnectionLost();
    // The time-out timer fired; acts only once the clock says the time is up.
    PeekActions TimeOut();
    // The caller gives up: QUIT, and the window closes.
    PeekActions UnloadMe();

    PeekState State() const { return state_; }
    bool AuthPending() const { return authPending_; }
    bool BodyPending() const { return bodyPending_; }
    bool Finished() const { return state_ == PeekState::Complete; }
    // Milliseconds until the time-out is due (0 when due or not armed).
    std::int64_t TimeOutLeftMs() const;

private:
    void HandleReply(NntpReplyText& reply, PeekActions& actions);
    void ValidateDone(const std::string& message, PeekActions& actions);
    void RarPeekerComplete(std::string result, PeekActions& actions);
    void EndWithError(const std::string& shown, PeekActions& actions);
    void EndWithNoResponse(PeekActions& actions);
    void Finish(std::string result, PeekActions& actions);
    void ShowUnlessQuiet(const std::string& text, PeekActions& actions);
    static void Send(std::string line, PeekActions& actions);

    ProgramState& program_;
    NntpAccount account_;
    Clock& clock_;
    NntpLineReader reader_;
    PeekState state_ = PeekState::Idle;
    bool authPending_ = false;
    bool bodyPending_ = false;
    bool timerArmed_ = false;
    std::int64_t deadline_ = 0;
};

} // namespace quillon
