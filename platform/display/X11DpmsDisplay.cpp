#include "X11DpmsDisplay.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

DisplayPower readDpms(::Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    // Without the extension any DPMS request would raise an X error, which ends the process.
    if (!DPMSQueryExtension(display, &eventBase, &errorBase) || !DPMSCapable(display))
        return DisplayPower::Unknown;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled))
        return DisplayPower::Unknown;
    // With DPMS disabled the server never powers the display down.
    if (!enabled)
        return DisplayPower::On;
    return level == DPMSModeOn ? DisplayPower::On : DisplayPower::Off;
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
    read();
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
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            saverChanged = saverChanged || event.type == m_saverEvent + ScreenSaverNotify;
        }
        if (!saverChanged)
            return;
        read();
    }
}

void X11DpmsDisplay::read()
{
    const DisplayPower power = m_reader(m_display);
    if (power == m_power)
        return;
    m_power = power;
    emit sigPowerChanged(power);
}

} // namespace platform
