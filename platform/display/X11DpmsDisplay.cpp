#include "X11DpmsDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace platform {

X11DpmsDisplay::X11DpmsDisplay(const std::string& displayName)
{
    m_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m_display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    // Without the extension any DPMS request would raise an X error, which ends the process.
    m_hasDpms = DPMSQueryExtension(m_display, &eventBase, &errorBase) && DPMSCapable(m_display);
}

X11DpmsDisplay::~X11DpmsDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}

DisplayPower X11DpmsDisplay::power()
{
    if (!m_hasDpms)
        return DisplayPower::Unknown;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(m_display, &level, &enabled))
        return DisplayPower::Unknown;
    // With DPMS disabled the server never powers the display down.
    if (!enabled)
        return DisplayPower::On;
    return level == DPMSModeOn ? DisplayPower::On : DisplayPower::Off;
}

} // namespace platform
