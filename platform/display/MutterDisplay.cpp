#include "MutterDisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace platform {

namespace {

const char kService[] = "org.gnome.Mutter.DisplayConfig";
const char kPath[] = "/org/gnome/Mutter/DisplayConfig";
const char kInterface[] = "org.gnome.Mutter.DisplayConfig";
const char kProperties[] = "org.freedesktop.DBus.Properties";
const char kPowerSaveMode[] = "PowerSaveMode";
// Read at start and when Mutter comes back only, so a slow answer costs little.
const int kReadTimeoutMs = 3000;

// 0 on; 1 standby, 2 suspend, 3 off all leave the screen dark; anything else is unknown.
DisplayPower fromPowerSaveMode(QVariant value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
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
    QDBusConnection bus = m_bus.get();
    if (!bus.isConnected())
        return;
    // Subscribe before reading, so no change falls between the two.
    bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kProperties),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* watcher =
        new QDBusServiceWatcher(QLatin1String(kService), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &MutterDisplay::onServiceOwnerChanged);
    readPowerSaveMode();
}

void MutterDisplay::readPowerSaveMode()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kProperties), QStringLiteral("Get"));
    call << QLatin1String(kInterface) << QLatin1String(kPowerSaveMode);
    const QDBusMessage reply = m_bus.get().call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return setPower(DisplayPower::Unknown);
    setPower(fromPowerSaveMode(reply.arguments().at(0)));
}

void MutterDisplay::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList& invalidated)
{
    if (interface != QLatin1String(kInterface))
        return;
    const auto it = changed.constFind(QLatin1String(kPowerSaveMode));
    if (it != changed.constEnd())
        setPower(fromPowerSaveMode(it.value()));
    else if (invalidated.contains(QLatin1String(kPowerSaveMode)))
        readPowerSaveMode();
}

void MutterDisplay::onServiceOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (newOwner.isEmpty())
        setPower(DisplayPower::Unknown);
    else
        readPowerSaveMode();
}

void MutterDisplay::setPower(DisplayPower power)
{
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
