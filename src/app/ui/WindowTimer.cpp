/*
 * Wraps a QTimer whose timeouts reach onTick through Fire, and Fire acts only while the timer is
 * enabled. A manual timer never starts its QTimer, so its only ticks are direct calls to Fire.
 */
#include "app/ui/WindowTimer.h"

namespace quillon {

WindowTimer::WindowTimer(const QString& name, int intervalMs, TickSource source, QObject* parent)
    : QObject(parent)
    , intervalMs_(intervalMs)
    , source_(source)
{
    setObjectName(name);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &WindowTimer::Fire);
}

void WindowTimer::SetEnabled(bool on)
{
    // The flag is kept for manual timers too, because Fire tests it whatever the source.
    enabled_ = on;
    if (source_ == TickSource::Manual)
        return;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void WindowTimer::Fire()
{
    if (enabled_ && onTick)
        onTick();
}

} // namespace quillon
