#include "app/ui/QtRuntime.h"

#include <QCoreApplication>

namespace quillon {

Runtime WindowRuntime()
{
    Runtime runtime = DefaultRuntime();
    runtime.pumpEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    return runtime;
}

} // namespace quillon
