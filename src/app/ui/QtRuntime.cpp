/*
 * Builds the default runtime and gives it a pump that runs every pending Qt event, so the window
 * keeps answering while a request waits.
 */
#include "app/ui/QtRuntime.h"

#include "service/CurlEngine.h"

#include <QCoreApplication>

namespace quillon {

Runtime WindowRuntime()
{
    Runtime runtime = DefaultRuntime();
    runtime.pumpEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    return runtime;
}

} // namespace quillon
