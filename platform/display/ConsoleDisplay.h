#pragma once

#include <memory>

namespace platform {

enum class DisplayPower { On, Off, Unknown };

// Whether the console display is powered, as far as the system can tell.
class ConsoleDisplay {
public:
    virtual ~ConsoleDisplay() = default;
    virtual DisplayPower power() = 0;
};

// DPMS of the X server in DISPLAY where there is one; elsewhere (Wayland, no X) always Unknown.
std::unique_ptr<ConsoleDisplay> createConsoleDisplay();

} // namespace platform
