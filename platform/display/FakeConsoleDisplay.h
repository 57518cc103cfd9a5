#pragma once

#include "ConsoleDisplay.h"

namespace platform {

class FakeConsoleDisplay : public ConsoleDisplay {
public:
    DisplayPower power() override { return state; }

    DisplayPower state = DisplayPower::On;
};

} // namespace platform
