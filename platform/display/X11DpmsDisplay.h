#pragma once

#include "ConsoleDisplay.h"

#include <string>

// Xlib's own forward name, kept out of our namespace so it stays the same type.
typedef struct _XDisplay Display;

namespace platform {

// Reads the DPMS power level over a connection of its own to the X server.
class X11DpmsDisplay : public ConsoleDisplay {
public:
    // An empty name means the DISPLAY of the environment.
    explicit X11DpmsDisplay(const std::string& displayName = {});
    ~X11DpmsDisplay() override;
    X11DpmsDisplay(const X11DpmsDisplay&) = delete;
    X11DpmsDisplay& operator=(const X11DpmsDisplay&) = delete;

    DisplayPower power() override;

private:
    ::Display* m_display = nullptr;
    bool m_hasDpms = false;
};

} // namespace platform
