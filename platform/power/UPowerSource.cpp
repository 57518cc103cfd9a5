/*
 * Turns UPower's OnBattery property into a PowerState. A BusProperty supplies the first value and
 * reports later ones, and both pass through fromOnBattery() and setState(), which emits only on a
 * real change.
 */
#include "UPowerSource.h"

#include "BusProperty.h"

#include <QDBusConnection>

namespace platform {

namespace {

// OnBattery as a state; anything but a bool is unknown.
PowerState fromOnBattery(const QVariant& value)
{
    // Without this check an invalid value would turn into false and be reported as OnMains.
    if (value.userType() != QMetaType::Bool)
        return PowerState::Unknown;
    return value.toBool() ? PowerState::OnBattery : PowerState::OnMains;
}

} // namespace

UPowerSource::UPowerSource(const QString& busAddress, QObject* parent)
    : PowerSource(parent), m_bus(QDBusConnection::SystemBus, busAddress, "upower")
{
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    auto* onBattery = new BusProperty(m_bus.get(), upower, QStringLiteral("/org/freedesktop/UPower"), upower,
                                      QStringLiteral("OnBattery"), this);
    connect(onBattery, &BusProperty::sigValueChanged, this,
            [this](const QVariant& value) { setState(fromOnBattery(value)); });
    // Connected to changes before this first read. A signal emitted here reaches nobody, as no one
    // can have connected to this object yet.
    setState(fromOnBattery(onBattery->value()));
}

bool UPowerSource::isConnected() const
{
    return m_bus.isConnected();
}

void UPowerSource::setState(PowerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit sigPowerStateChanged(state);
}

} // namespace platform
