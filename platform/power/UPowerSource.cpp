#include "UPowerSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace platform {

namespace {

const char kService[] = "org.freedesktop.UPower";
const char kPath[] = "/org/freedesktop/UPower";
const char kInterface[] = "org.freedesktop.UPower";
const char kProperties[] = "org.freedesktop.DBus.Properties";
const char kOnBattery[] = "OnBattery";
// Read at start and when UPower comes back only, so a slow answer costs little.
const int kReadTimeoutMs = 3000;

// OnBattery as a state; anything but a bool is unknown.
PowerState fromOnBattery(QVariant value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() != QMetaType::Bool)
        return PowerState::Unknown;
    return value.toBool() ? PowerState::OnBattery : PowerState::OnMains;
}

} // namespace

UPowerSource::UPowerSource(const QString& busAddress, QObject* parent)
    : PowerSource(parent), m_bus(QDBusConnection::SystemBus, busAddress, "upower")
{
    QDBusConnection bus = m_bus.get();
    if (!bus.isConnected())
        return;
    // Subscribe before reading, so no change falls between the two.
    bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kProperties),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* watcher =
        new QDBusServiceWatcher(QLatin1String(kService), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &UPowerSource::onServiceOwnerChanged);
    readOnBattery();
}

bool UPowerSource::isConnected() const
{
    return m_bus.isConnected();
}

void UPowerSource::readOnBattery()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kProperties), QStringLiteral("Get"));
    call << QLatin1String(kInterface) << QLatin1String(kOnBattery);
    const QDBusMessage reply = m_bus.get().call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return setState(PowerState::Unknown);
    setState(fromOnBattery(reply.arguments().at(0)));
}

void UPowerSource::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated)
{
    if (interface != QLatin1String(kInterface))
        return;
    const auto it = changed.constFind(QLatin1String(kOnBattery));
    if (it != changed.constEnd())
        setState(fromOnBattery(it.value()));
    else if (invalidated.contains(QLatin1String(kOnBattery)))
        readOnBattery();
}

void UPowerSource::onServiceOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    // A restarted UPower starts from its own idea of the power source.
    if (newOwner.isEmpty())
        setState(PowerState::Unknown);
    else
        readOnBattery();
}

void UPowerSource::setState(PowerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit sigPowerStateChanged(state);
}

} // namespace platform
