/*
 * Fills a Runtime with the process-wide default clock and HTTP engine.
 */
#include "app/Runtime.h"

#include "app/Clock.h"
#include "service/HttpEngine.h"

namespace quillon {

Runtime DefaultRuntime()
{
    Runtime runtime;
    runtime.clock = &DefaultClock();
    runtime.http = &DefaultHttpEngine();
    return runtime;
}

} // namespace quillon
