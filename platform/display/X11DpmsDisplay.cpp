#include "X11DpmsDisplay.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <algorithm>

namespace platform {

DpmsReading readDpms(::Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    // Without the extension any DPMS request would raise an X error, which ends the process.
    if (!DPMSQueryExtension(display, &eventBase, &errorBase) || !DPMSCapable(display))
        return {};
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled))
        return {};
    // With DPMS disabled the server never powers the display down.
    if (!enabled)
        return {DisplayPower::On, -1};
    if (level != DPMSModeOn)
        return {DisplayPower::Off, -1};
    CARD16 timeouts[3] = {0, 0, 0};
    DPMSGetTimeouts(display, &timeouts[0], &timeouts[1], &timeouts[2]);
    int firstSeconds = 0;
    for (CARD16 seconds : timeouts) {
        if (seconds > 0 && (firstSeconds == 0 || seconds < firstSeconds))
            firstSeconds = seconds;
    }
    // The idle time comes from the screen saver extension, which the server may lack as well.
    XScreenSaverInfo* info =
        XScreenSaverQueryExtension(display, &eventBase, &errorBase) ? XScreenSaverAllocInfo() : nullptr;
    const bool haveIdle = info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    const long idleMs = haveIdle ? static_cast<long>(info->idle) : 0;
    if (info)
        XFree(info);
    if (firstSeconds == 0 || !haveIdle)
        return {DisplayPower::On, -1};
    return {DisplayPower::On, static_cast<int>(std::max(0L, firstSeconds * 1000L - idleMs))};
}

X11DpmsDisplay::X11DpmsDisplay(const std::string& displayName, Reader reader, QObject* parent)
    : ConsoleDisplay(parent), m_reader(std::move(reader))
{
    m_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m_display)
        return;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(m_display, &m_saverEvent, &errorBase)) {
        for (int screen = 0; screen < ScreenCount(m_display); ++screen)
            XScreenSaverSelectInput(m_display, RootWindow(m_display, screen), ScreenSaverNotifyMask);
        m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11DpmsDisplay::onReadable);
    }
    m_dpmsDue.setSingleShot(true);
    // Once only: a saver that stays on with DPMS still on must not turn into polling.
    connect(&m_dpmsDue, &QTimer::timeout, this, [this] { read(false); });
    read(false);
    // The read may have queued events the socket will not announce again.
    onReadable();
}

X11DpmsDisplay::~X11DpmsDisplay()
{
    delete m_notifier;
    if (m_display)
        XCloseDisplay(m_display);
}

void X11DpmsDisplay::onReadable()
{
    if (!m_notifier)
        return;
    for (;;) {
        bool saverChanged = false;
        bool saverOn = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != m_saverEvent + ScreenSaverNotify)
                continue;
            saverChanged = true;
            saverOn = reinterpret_cast<const XScreenSaverNotifyEvent&>(event).state != ScreenSaverOff;
        }
        if (!saverChanged)
            return;
        read(saverOn);
    }
}

void X11DpmsDisplay::read(bool saverOn)
{
    const DpmsReading reading = m_reader(m_display);
    if (saverOn && reading.power == DisplayPower::On && reading.msUntilOff >= 0)
        m_dpmsDue.start(reading.msUntilOff + kDueMarginMs);
    else
        m_dpmsDue.stop();
    const DisplayPower power = reading.power;
    if (power == m_power)
        return;
    m_power = power;
    emit sigPowerChanged(power);
}

} // namespace platform
