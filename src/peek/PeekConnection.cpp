/*
 * Drives one NntpPeekSession over an NntpTransport and a PeekHost, and holds the helpers that find
 * and run the peek of one post file. PeekerConnect takes the session's first actions, opens the
 * transport, and Apply then turns each action into a transport or host call; later events reach
 * the session through the header's inline members, each also ending in Apply. PeekMessage sets the
 * program-wide PeekMessageId and pumps events until the session fills PeekResult. PeekPostFile
 * finds a message id through the post's NZB and runs a MessagePeek on it.
 */
#include "peek/PeekConnection.h"

#include "base/FileStore.h"
#include "base/Runtime.h"

namespace quillon {

PeekConnection::PeekConnection(ProgramState& state, NntpSettings server, std::filesystem::path tmpDir, Clock& clock,
    NntpTransport& transport, PeekHost& host)
    : server_(std::move(server))
    , tmpDir_(std::move(tmpDir))
    , session_(state, { server_.user, server_.password }, clock)
    , transport_(transport)
    , host_(host)
{
}

void PeekConnection::PeekerConnect()
{
    // The session is started before Open, but its actions, such as arming the time-out, are
    // applied only after the transport has been opened.
    const PeekActions actions = session_.PeekerConnect();
    transport_.Open(server_);
    Apply(actions);
}

void PeekConnection::Apply(PeekActions actions)
{
    for (PeekAction& action : actions) {
        switch (action.kind) {
        case PeekAction::Kind::Send:
            // Session actions carry bare command lines; the CR LF line end is added only here.
            transport_.Send(action.text + "\r\n");
            break;
        case PeekAction::Kind::ArmTimeOut:
            host_.ArmTimeOut(action.ms);
            break;
        case PeekAction::Kind::StopTimeOut:
            host_.StopTimeOut();
            break;
        case PeekAction::Kind::ShowMessage:
            host_.ShowMessage(action.text);
            break;
        case PeekAction::Kind::Decode:
            host_.Decode(std::move(action.text), tmpDir_);
            break;
        case PeekAction::Kind::Close:
            transport_.Close();
            host_.SessionClosed();
            // Returning drops any actions queued after Close, and host_ is not touched again after
            // SessionClosed.
            return; // the host may be gone now
        }
    }
}

std::string PeekMessage(
    ProgramState& state, const std::string& messageId, const std::function<void()>& openPeeker, const Runtime& runtime)
{
    // Cleared first because the loop below ends on any non-empty result, so a result left from an
    // earlier peek would end it at once.
    state.PeekResult.clear();
    state.PeekMessageId = messageId;
    openPeeker();
    while (state.PeekResult.empty())
        runtime.Pump();
    std::string result = std::move(state.PeekResult);
    // Cleared after the move so the next peek starts from an empty PeekResult whatever the
    // moved-from string holds.
    state.PeekResult.clear();
    state.PeekMessageId.clear();
    return result;
}

std::string NzbFileElement(std::string_view nzbText, int fileNumber)
{
    constexpr std::string_view kFile = "<file ";
    // Zero and negative numbers give "" rather than the first file.
    if (fileNumber < 1)
        return "";
    std::size_t at = 0;
    for (int i = 0; i < fileNumber; ++i) {
        at = nzbText.find(kFile, at);
        if (at == std::string_view::npos)
            return "";
        at += kFile.size();
    }
    const std::size_t next = nzbText.find(kFile, at);
    return std::string(nzbText.substr(at, next == std::string_view::npos ? next : next - at));
}

std::string BracketedMessageId(std::string_view id)
{
    // At most one bracket is removed at each end, so "abc@x", "<abc@x" and "<abc@x>" all give
    // "<abc@x>".
    if (!id.empty() && id.front() == '<')
        id.remove_prefix(1);
    if (!id.empty() && id.back() == '>')
        id.remove_suffix(1);
    return "<" + std::string(id) + ">";
}

PostPeekTarget PeekTargetOfPost(const std::function<std::string()>& fetchNzbPath, int fileNumber)
{
    PostPeekTarget target;
    const std::string path = fetchNzbPath();
    // A result with no path separator leaves the step at its default NoNzb and skips reading any
    // file.
    if (path.find('\\') == std::string::npos && path.find('/') == std::string::npos)
        return target;
    const std::string element = NzbFileElement(ReadWholeFile(path), fileNumber);
    if (element.empty()) {
        target.step = PostPeekStep::NoFile;
        return target;
    }
    target.messageId = GetPeekerId(element);
    // NoSegment means the file element exists but GetPeekerId found no segment number 1 in it.
    target.step = target.messageId.empty() ? PostPeekStep::NoSegment : PostPeekStep::Fetched;
    return target;
}

bool IsPeekListing(std::string_view result)
{
    return result.find("-@-") != std::string_view::npos;
}

PostPeekOutcome PeekPostFile(const std::function<std::string()>& fetchNzbPath, int fileNumber, const MessagePeek& peek)
{
    PostPeekTarget target = PeekTargetOfPost(fetchNzbPath, fileNumber);
    PostPeekOutcome outcome { target.step, {} };
    // `peek` runs only for Fetched; for every other step the result stays empty.
    if (target.step == PostPeekStep::Fetched)
        outcome.result = peek(target.messageId);
    return outcome;
}

} // namespace quillon
