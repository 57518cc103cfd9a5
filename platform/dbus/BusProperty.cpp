/*
 * Caches one D-Bus property and signals when it changes. The constructor subscribes and does a
 * first read; later values come from the change signal, or from a new read when the signal carries
 * no value or the service gets a new owner. Both routes end in setValue, which drops repeats.
 */
#include "BusProperty.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace platform {

namespace {

const char kProperties[] = "org.freedesktop.DBus.Properties";
// Read at start and when the service comes back only, so a slow answer costs little.
const int kReadTimeoutMs = 3000;

} // namespace

BusProperty::BusProperty(QDBusConnection bus, const QString& service, const QString& path,
                         const QString& interface, const QString& name, QObject* parent)
    : QObject(parent), m_bus(bus), m_service(service), m_path(path), m_interface(interface), m_name(name)
{
    // Without a bus nothing is subscribed, so the value stays invalid for the object's lifetime.
    if (!m_bus.isConnected())
        return;
    // Subscribe before reading, so no change falls between the two.
    m_bus.connect(m_service, m_path, QLatin1String(kProperties), QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &BusProperty::onServiceOwnerChanged);
    // A change signalled here comes before anyone can connect to it, so owners must take the first
    // value from value().
    read();
}

void BusProperty::read()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(kProperties), QStringLiteral("Get"));
    call << m_interface << m_name;
    // Blocks the calling thread until the answer or the timeout; an error reply makes the value
    // invalid.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return setValue({});
    setValue(reply.arguments().at(0));
}

void BusProperty::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList& invalidated)
{
    // The signal covers every interface of the object, so others are filtered out.
    if (interface != m_interface)
        return;
    const auto it = changed.constFind(m_name);
    if (it != changed.constEnd())
        setValue(it.value());
    else if (invalidated.contains(m_name))
        read();
}

void BusProperty::onServiceOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    // A restarted service starts from its own idea of the value.
    if (newOwner.isEmpty())
        setValue({});
    else
        read();
}

void BusProperty::setValue(QVariant value)
{
    // Get wraps its answer in a QDBusVariant, while values from the signal's map arrive plain;
    // unwrapping makes both comparable.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    // Validity is compared as well, so losing the value is reported even if the two compare equal.
    if (value == m_value && value.isValid() == m_value.isValid())
        return;
    m_value = value;
    emit sigValueChanged(m_value);
}

} // namespace platform
