#pragma once
// The archive peek from the command line: a non-blocking socket and poll() deliver the events
// the window program gets from its event loop, to the same session.
#include "base/Config.h"
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "peek/PeekConnection.h"

#include <filesystem>
#include <string>

namespace quillon {
class Clock;
}

namespace quillon::cli {

// Peeks at `messageId` and returns the session's result (a listing or a failure text).
std::string PeekFromCli(ProgramState& state, const std::string& messageId, const NntpSettings& server,
    const std::filesystem::path& tmpDir, Clock& clock);

// The peek of one article over this socket loop, on the news server Control.ini names at the
// time of each peek. `state` and `store` must outlive the peek returned.
MessagePeek PeekOverSocketLoop(ProgramState& state, const LocalStore& store);

} // namespace quillon::cli
