#include "ConsoleDisplay.h"

#include "MutterDisplay.h"

#ifdef LUMO_HAVE_XDPMS
#include "X11DpmsDisplay.h"
#endif

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

class UnknownConsoleDisplay : public ConsoleDisplay {
public:
    DisplayPower power() const override { return DisplayPower::Unknown; }
};

#ifdef LUMO_HAVE_XDPMS
bool isWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") || (type && std::strcmp(type, "wayland") == 0);
}
#endif

} // namespace

std::unique_ptr<ConsoleDisplay> createConsoleDisplay(const QString& sessionBusAddress)
{
    // Mutter knows the real screens under Wayland and X11 alike.
    if (hasMutterDisplay(sessionBusAddress))
        return std::make_unique<MutterDisplay>(sessionBusAddress);
#ifdef LUMO_HAVE_XDPMS
    // Under Wayland an X server is only XWayland, whose DPMS says nothing about the real screen.
    if (std::getenv("DISPLAY") && !isWaylandSession())
        return std::make_unique<X11DpmsDisplay>();
#endif
    return std::make_unique<UnknownConsoleDisplay>();
}

} // namespace platform
