#pragma once
// A window timer of the main window: disabled until enabled, one tick per interval. Its ticks
// come from a real timer, or, when the window is built with manual ticks (tests), only from
// Fire(), so a minute of ticks takes no time.
#include <QObject>
#include <QTimer>

#include <functional>

namespace quillon {

enum class TickSource { Window, Manual };

class WindowTimer : public QObject {
    Q_OBJECT
public:
    WindowTimer(const QString& name, int intervalMs, TickSource source, QObject* parent);

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    int Interval() const { return intervalMs_; }
    // One tick as the window system would deliver it; nothing while the timer is disabled.
    void Fire();

    std::function<void()> onTick;

private:
    QTimer timer_;
    int intervalMs_;
    TickSource source_;
    bool enabled_ = false;
};

} // namespace quillon
