#pragma once

#include "BusConnection.h"
#include "ConsoleDisplay.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// Mutter's PowerSaveMode, read once when Mutter appears and then kept by its PropertiesChanged
// signal. Unknown while Mutter is not on the bus.
class MutterDisplay : public ConsoleDisplay {
    Q_OBJECT
public:
    // An empty address means the session bus (DBUS_SESSION_BUS_ADDRESS).
    explicit MutterDisplay(const QString& busAddress = {}, QObject* parent = nullptr);

    DisplayPower power() const override { return m_power; }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void readPowerSaveMode();
    void setPower(DisplayPower power);

    BusConnection m_bus;
    DisplayPower m_power = DisplayPower::Unknown;
};

// Whether Mutter's display configuration is on the session bus at that address.
bool hasMutterDisplay(const QString& busAddress = {});

} // namespace platform
