/*
 * Lets a test set the power by hand; each call emits the signal, even for an unchanged state.
 */
#pragma once

#include "ConsoleDisplay.h"

namespace platform {

class FakeConsoleDisplay : public ConsoleDisplay {
public:
    DisplayPower power() const override { return m_power; }
    void setPower(DisplayPower power)
    {
        m_power = power;
        emit sigPowerChanged(power);
    }

private:
    DisplayPower m_power = DisplayPower::On;
};

} // namespace platform
