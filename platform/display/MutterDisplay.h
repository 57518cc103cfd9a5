#pragma once

#include "BusConnection.h"
#include "ConsoleDisplay.h"

#include <QString>

namespace platform {

// Mutter's PowerSaveMode, read once when Mutter appears and then kept by its PropertiesChanged
// signal. Unknown while Mutter is not on the bus.
class MutterDisplay : public ConsoleDisplay {
    Q_OBJECT
public:
    // An empty address means the session bus (DBUS_SESSION_BUS_ADDRESS).
    explicit MutterDisplay(const QString& busAddress = {}, QObject* parent = nullptr);

    DisplayPower power() const override { return m_power; }

private:
    void setPower(DisplayPower power);

    BusConnection m_bus;
    DisplayPower m_power = DisplayPower::Unknown;
};

// Whether Mutter's display configuration is on the session bus at that address.
bool hasMutterDisplay(const QString& busAddress = {});

} // namespace platform
