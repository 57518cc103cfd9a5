/*
 * Keeps a power state that starts on mains and signals only real changes.
 */
#pragma once

#include "PowerSource.h"

namespace platform {

// Scripted power state for tests.
class FakePowerSource : public PowerSource {
public:
    PowerState state() const override { return m_state; }

    void set(PowerState state)
    {
        if (state == m_state)
            return;
        // Stored first so that a slot calling state() reads the new value.
        m_state = state;
        emit sigPowerStateChanged(state);
    }

private:
    PowerState m_state = PowerState::OnMains;
};

} // namespace platform
