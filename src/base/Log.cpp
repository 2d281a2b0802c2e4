/*
 * Sends each log line to one sink for the whole process, held in a function-local static, and
 * falls back to standard error while that sink is empty.
 */
#include "base/Log.h"

#include <cstdio>
#include <utility>

namespace quillon {
namespace {
LogSink& CurrentSink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void LogLine(std::string_view text)
{
    if (const LogSink& sink = CurrentSink()) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "quillon: %.*s\n", static_cast<int>(text.size()), text.data());
}

LogSink SetLogSink(LogSink sink)
{
    return std::exchange(CurrentSink(), std::move(sink));
}

} // namespace quillon
