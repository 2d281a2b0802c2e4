#pragma once
// Diagnostics that the user does not need to see: failed requests, unreadable replies.
#include <functional>
#include <string_view>

namespace quillon {

using LogSink = std::function<void(std::string_view)>;

// Writes one line to the current sink (standard error unless replaced).
void LogLine(std::string_view text);
// Replaces the sink and returns the previous one; an empty sink restores standard error.
LogSink SetLogSink(LogSink sink);

} // namespace quillon
