/*
 * Maps Mutter's PowerSaveMode to a DisplayPower and announces changes of the mapped state. A
 * BusProperty on the display's own connection supplies the values: the constructor takes the
 * current one, and later ones come by signal. hasMutterDisplay() asks the bus on a separate
 * connection that lasts only for the call.
 */
#include "MutterDisplay.h"

#include "BusProperty.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace platform {

namespace {

const char kService[] = "org.gnome.Mutter.DisplayConfig";

// 0 on; 1 standby, 2 suspend, 3 off all leave the screen dark; anything else is unknown.
DisplayPower fromPowerSaveMode(const QVariant& value)
{
    // Without this check a missing value would pass for on, as toInt() gives 0 for an invalid
    // QVariant.
    if (value.userType() != QMetaType::Int)
        return DisplayPower::Unknown;
    switch (value.toInt()) {
    case 0:
        return DisplayPower::On;
    case 1:
    case 2:
    case 3:
        return DisplayPower::Off;
    default:
        return DisplayPower::Unknown;
    }
}

} // namespace

MutterDisplay::MutterDisplay(const QString& busAddress, QObject* parent)
    : ConsoleDisplay(parent), m_bus(QDBusConnection::SessionBus, busAddress, "mutter-display")
{
    auto* mode = new BusProperty(m_bus.get(), QLatin1String(kService),
                                 QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QLatin1String(kService),
                                 QStringLiteral("PowerSaveMode"), this);
    connect(mode, &BusProperty::sigValueChanged, this,
            [this](const QVariant& value) { setPower(fromPowerSaveMode(value)); });
    setPower(fromPowerSaveMode(mode->value()));
}

void MutterDisplay::setPower(DisplayPower power)
{
    // Compares mapped states, so a move from mode 1 to 3 emits nothing: both are Off.
    if (power == m_power)
        return;
    m_power = power;
    emit sigPowerChanged(power);
}

bool hasMutterDisplay(const QString& busAddress)
{
    const BusConnection probe(QDBusConnection::SessionBus, busAddress, "mutter-probe");
    const QDBusConnection bus = probe.get();
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    return daemon && daemon->isServiceRegistered(QLatin1String(kService)).value();
}

} // namespace platform
