#include "DisplayStateWatcher.h"

namespace platform {

DisplayStateWatcher::DisplayStateWatcher(ConsoleDisplay& display, QObject* parent)
    : QObject(parent), m_display(display)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &DisplayStateWatcher::onPollTimeout);
}

void DisplayStateWatcher::onPollTimeout()
{
    const DisplayPower power = m_display.power();
    if (power == DisplayPower::Unknown)
        return;
    const bool on = power == DisplayPower::On;
    if (on == m_on)
        return;
    m_on = on;
    emit sigDisplayStateChanged(on);
}

} // namespace platform
