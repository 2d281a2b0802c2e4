// The peek session, state by state. Replies are whole replies (NntpLineReader): a status line,
// and for 222 everything up to the "." line, however the socket split the bytes.
//
// | State        | Event                          | Actions                                        | Next         |
// |--------------|--------------------------------|------------------------------------------------|--------------|
// | Idle         | PeekerConnect                  | arm the 15 s time-out                          | Connecting   |
// | Connecting   | 200 / 201 greeting             | send "AUTHINFO user " + user                   | LogonSent    |
// | Connecting   | 400 / 502 / other 4xx, 5xx     | logon refused: show the reply, result = reply  | Complete     |
// | LogonSent    | 381                            | send "AUTHINFO pass " + password               | PasswordSent |
// | LogonSent,   | 281                            | ValidateDone(""): send "BODY " + message id    | BodySent     |
// | PasswordSent |                                |                                                |              |
// | LogonSent,   | 502 / 481 / other 4xx, 5xx     | ValidateDone(reply): show it, result = reply   | Complete     |
// | PasswordSent |                                |                                                |              |
// | BodySent     | 222 status line                | start collecting the article                   | Collecting   |
// | Collecting   | "." line                       | hand the article out to be decoded and listed  | Decoding     |
// | Decoding     | Decoded(listing)               | RarPeekerComplete(listing)                     | Complete     |
// | BodySent     | 430 / other 4xx, 5xx           | show the reply, result = reply                 | Complete     |
// | any running  | time-out after 15 s            | show "No Responce From The Nntp Server !"      | Complete     |
// |              |                                | result = that text                             |              |
// | any running  | connection lost or refused     | as the time-out, at once                       | Complete     |
// | any running  | UnloadMe                       | send "QUIT"                                    | Complete     |
// | any          | any reply while IsUnloading    | dropped, the article collected so far too      | unchanged    |
// | Decoding     | any reply                      | nothing                                        | Decoding     |
// | Complete     | anything                       | nothing                                        | Complete     |
//
// Every way to Complete stops the time-out, sets a non-empty PeekResult and closes the window.
// RarPeekerComplete sends "QUIT" first; an empty listing becomes "Failed". A result that is not
// a listing never holds "-@-", so no caller takes it for one. In quiet mode (FileIndexRunning)
// no message is shown. Other replies (1xx, 2xx, 3xx out of turn) change nothing.
#include "peek/NntpPeekSession.h"

#include "base/Clock.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

constexpr std::string_view kSegmentNumber = "number=\"";

int StatusCode(std::string_view line)
{
    if (line.size() < 3)
        return 0;
    int code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    if (line.size() > 3 && line[3] != ' ' && line[3] != '\r')
        return 0;
    return code;
}

bool IsErrorCode(int code)
{
    return code >= 400 && code <= 599;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A server's text as a result: never taken for a listing, never empty.
std::string ResultOfReply(std::string text)
{
    ReplaceAll(text, "-@-", "- @ -");
    return text.empty() ? std::string(kPeekFailedText) : text;
}

} // namespace

std::string GetPeekerId(std::string_view fileElement)
{
    std::size_t at = fileElement.find(kSegmentNumber);
    while (at != std::string_view::npos) {
        const std::size_t start = at + kSegmentNumber.size();
        const std::size_t next = fileElement.find(kSegmentNumber, start);
        const std::string_view piece = fileElement.substr(start, next == std::string_view::npos ? next : next - start);
        at = next;
        if (piece.find("</segment>") == std::string_view::npos)
            continue;
        const std::size_t quote = piece.find('"');
        if (quote == std::string_view::npos)
            continue;
        const std::string_view number = piece.substr(0, quote);
        const bool isOne
            = !number.empty() && number.find_first_not_of('0') == number.size() - 1 && number.back() == '1';
        if (!isOne)
            continue;
        const std::string_view after = piece.substr(quote + 1); // ">id</segment>..."
        const std::size_t lastClose = std::min(after.rfind("</"), after.size());
        const std::string_view inner = lastClose > 1 ? after.substr(1, lastClose - 1) : std::string_view();
        std::string id = "<" + std::string(inner) + ">";
        const std::size_t firstClose = id.find("</");
        if (firstClose != std::string::npos)
            id = id.substr(0, firstClose) + ">";
        ReplaceAll(id, "amp;", "");
        ReplaceAll(id, "#x26;", "");
        return id;
    }
    return "";
}

bool IsMultiLineCode(int code)
{
    switch (code) {
    case 100:
    case 101:
    case 215:
    case 220:
    case 221:
    case 222:
    case 224:
    case 225:
    case 230:
    case 231:
        return true;
    default:
        return false;
    }
}

void NntpLineReader::Feed(std::string_view bytes, std::vector<NntpReplyText>& replies)
{
    // Lines wholly inside `bytes` are taken from it directly; only a line cut by the end of a
    // read is copied aside until its end comes.
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        if (found == nullptr) {
            pending_.append(bytes);
            return;
        }
        const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
        if (pending_.empty()) {
            TakeLine(bytes.substr(0, lineEnd), replies);
        } else {
            pending_.append(bytes.substr(0, lineEnd));
            const std::string line = std::move(pending_);
            pending_.clear();
            TakeLine(line, replies);
        }
        bytes.remove_prefix(lineEnd);
    }
}

void NntpLineReader::TakeLine(std::string_view line, std::vector<NntpReplyText>& replies)
{
    if (collecting_) {
        current_.text.append(line);
        if (line == ".\r\n" || line == ".\n") {
            collecting_ = false;
            replies.push_back(std::move(current_));
            current_ = {};
        }
        return;
    }
    NntpReplyText reply;
    reply.code = StatusCode(line);
    std::string_view status = line;
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.remove_suffix(1);
    reply.statusLine = std::string(status);
    reply.text = std::string(line);
    if (IsMultiLineCode(reply.code)) {
        current_ = std::move(reply);
        collecting_ = true;
        return;
    }
    replies.push_back(std::move(reply));
}

void NntpLineReader::Reset()
{
    pending_.clear();
    collecting_ = false;
    current_ = {};
}

NntpPeekSession::NntpPeekSession(ProgramState& state, NntpAccount account, Clock& clock)
    : program_(state)
    , account_(std::move(account))
    , clock_(clock)
{
}

PeekActions NntpPeekSession::PeekerConnect()
{
    PeekActions actions;
    if (state_ != PeekState::Idle)
        return actions;
    bodyPending_ = true;
    authPending_ = true;
    state_ = PeekState::Connecting;
    timerArmed_ = true;
    deadline_ = clock_.TickMs() + kPeekTimeOutMs;
    actions.push_back({ PeekAction::Kind::ArmTimeOut, "", kPeekTimeOutMs });
    return actions;
}

PeekActions NntpPeekSession::NntpReply(std::string_view bytes)
{
    PeekActions actions;
    if (Finished() || state_ == PeekState::Idle)
        return actions;
    if (program_.IsUnloading) {
        reader_.Reset();
        return actions;
    }
    std::vector<NntpReplyText> replies;
    reader_.Feed(bytes, replies);
    if (state_ == PeekState::BodySent && reader_.Collecting())
        state_ = PeekState::Collecting;
    for (NntpReplyText& reply : replies) {
        if (Finished())
            break;
        HandleReply(reply, actions);
    }
    return actions;
}

void NntpPeekSession::HandleReply(NntpReplyText& reply, PeekActions& actions)
{
    switch (state_) {
    case PeekState::Connecting:
        if (reply.code == 200 || reply.code == 201) {
            Send("AUTHINFO user " + account_.user, actions);
            state_ = PeekState::LogonSent;
        } else if (IsErrorCode(reply.code)) {
            authPending_ = false;
            ValidateDone(reply.statusLine, actions);
        }
        return;
    case PeekState::LogonSent:
    case PeekState::PasswordSent:
        if (reply.code == 381 && state_ == PeekState::LogonSent) {
            Send("AUTHINFO pass " + account_.password, actions);
            state_ = PeekState::PasswordSent;
        } else if (reply.code == 281 && authPending_) {
            authPending_ = false;
            ValidateDone("", actions);
        } else if (IsErrorCode(reply.code) && authPending_) {
            authPending_ = false;
            ValidateDone(reply.statusLine, actions);
        }
        return;
    case PeekState::BodySent:
    case PeekState::Collecting:
        if (reply.code == 222) {
            state_ = PeekState::Decoding;
            actions.push_back({ PeekAction::Kind::Decode, std::move(reply.text), 0 });
        } else if (IsErrorCode(reply.code)) {
            EndWithError(reply.statusLine, actions);
        }
        return;
    case PeekState::Idle:
    case PeekState::Decoding:
    case PeekState::Complete:
        return;
    }
}

PeekActions NntpPeekSession::Decoded(std::string listing)
{
    PeekActions actions;
    if (state_ == PeekState::Decoding)
        RarPeekerComplete(std::move(listing), actions);
    return actions;
}

void NntpPeekSession::ValidateDone(const std::string& message, PeekActions& actions)
{
    if (message.empty()) {
        if (bodyPending_) {
            bodyPending_ = false;
            Send("BODY " + program_.PeekMessageId, actions);
            state_ = PeekState::BodySent;
        }
        return;
    }
    EndWithError(message, actions);
}

void NntpPeekSession::RarPeekerComplete(std::string result, PeekActions& actions)
{
    Send("QUIT", actions);
    if (result.empty())
        result = kPeekFailedText;
    if (result == kPeekFailedText)
        ShowUnlessQuiet(kPeekFailedText, actions);
    else if (result == "PWD")
        ShowUnlessQuiet(kPasswordText, actions);
    Finish(std::move(result), actions);
}

void NntpPeekSession::EndWithError(const std::string& shown, PeekActions& actions)
{
    Send("QUIT", actions);
    ShowUnlessQuiet(shown, actions);
    Finish(ResultOfReply(shown), actions);
}

void NntpPeekSession::EndWithNoResponse(PeekActions& actions)
{
    ShowUnlessQuiet(kNoResponseText, actions);
    Finish(kNoResponseText, actions);
}

void NntpPeekSession::Finish(std::string result, PeekActions& actions)
{
    authPending_ = false;
    bodyPending_ = false;
    if (timerArmed_) {
        timerArmed_ = false;
        actions.push_back({ PeekAction::Kind::StopTimeOut, "", 0 });
    }
    program_.PeekResult = std::move(result);
    state_ = PeekState::Complete;
    reader_.Reset();
    actions.push_back({ PeekAction::Kind::Close, "", 0 });
}

void NntpPeekSession::ShowUnlessQuiet(const std::string& text, PeekActions& actions)
{
    if (!program_.FileIndexRunning)
        actions.push_back({ PeekAction::Kind::ShowMessage, text, 0 });
}

void NntpPeekSession::Send(std::string line, PeekActions& actions)
{
    actions.push_back({ PeekAction::Kind::Send, std::move(line), 0 });
}

PeekActions NntpPeekSession::ConnectionLost()
{
    PeekActions actions;
    if (!Finished() && state_ != PeekState::Idle)
        EndWithNoResponse(actions);
    return actions;
}

PeekActions NntpPeekSession::TimeOut()
{
    PeekActions actions;
    if (Finished() || !timerArmed_)
        return actions;
    const std::int64_t left = TimeOutLeftMs();
    if (left > 0) {
        actions.push_back({ PeekAction::Kind::ArmTimeOut, "", left });
        return actions;
    }
    EndWithNoResponse(actions);
    return actions;
}

PeekActions NntpPeekSession::UnloadMe()
{
    PeekActions actions;
    if (Finished())
        return actions;
    Send("QUIT", actions);
    Finish(kPeekFailedText, actions);
    return actions;
}

std::int64_t NntpPeekSession::TimeOutLeftMs() const
{
    if (!timerArmed_)
        return 0;
    return std::max<std::int64_t>(0, deadline_ - clock_.TickMs());
}

} // namespace quillon
