#pragma once

#include "BusConnection.h"
#include "PowerSource.h"

#include <QString>

namespace platform {

// UPower's OnBattery, read once when UPower appears and then kept by its PropertiesChanged
// signal: nothing is asked per state() call. Unknown while UPower is not on the bus.
class UPowerSource : public PowerSource {
    Q_OBJECT
public:
    // An empty address means the system bus (DBUS_SYSTEM_BUS_ADDRESS where set).
    explicit UPowerSource(const QString& busAddress = {}, QObject* parent = nullptr);

    PowerState state() const override { return m_state; }
    // Whether the bus could be reached at all.
    bool isConnected() const;

private:
    void setState(PowerState state);

    BusConnection m_bus;
    PowerState m_state = PowerState::Unknown;
};

} // namespace platform
