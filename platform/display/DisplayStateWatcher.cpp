/*
 * Turns a display's power states into on and off reports, leaving out Unknown and repeats.
 */
#include "DisplayStateWatcher.h"

namespace platform {

DisplayStateWatcher::DisplayStateWatcher(ConsoleDisplay& display, QObject* parent)
    : QObject(parent), m_display(display)
{
}

void DisplayStateWatcher::start()
{
    if (m_connection)
        return;
    m_connection =
        connect(&m_display, &ConsoleDisplay::sigPowerChanged, this, &DisplayStateWatcher::onPowerChanged);
    // Read after connecting, so no change falls in between; m_on starts as true, so a display
    // already on reports nothing.
    onPowerChanged(m_display.power());
}

void DisplayStateWatcher::stop()
{
    disconnect(m_connection);
    m_connection = {};
}

void DisplayStateWatcher::onPowerChanged(DisplayPower power)
{
    if (power == DisplayPower::Unknown)
        return;
    const bool on = power == DisplayPower::On;
    if (on == m_on)
        return;
    m_on = on;
    emit sigDisplayStateChanged(on);
}

} // namespace platform
