#pragma once

#include "ConsoleDisplay.h"

class FakeConsoleDisplay : public ConsoleDisplay {
public:
    DisplayPower power() override { return state; }

    DisplayPower state = DisplayPower::On;
};
