/*
 * Keeps a private D-Bus connection registered under a name unique in the process; the name alone
 * is stored and used to look it up or close it.
 */
#include "BusConnection.h"

#include <QAtomicInt>

namespace platform {

BusConnection::BusConnection(QDBusConnection::BusType type, const QString& address, const char* purpose)
    : m_type(type), m_address(address)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("lumo-%1-%2").arg(QLatin1String(purpose)).arg(counter.fetchAndAddRelaxed(1));
    reconnect();
}

BusConnection::~BusConnection()
{
    QDBusConnection::disconnectFromBus(m_name);
}

QDBusConnection BusConnection::reconnect()
{
    // Without this, connectToBus would return the connection already registered under the name.
    QDBusConnection::disconnectFromBus(m_name);
    return m_address.isEmpty() ? QDBusConnection::connectToBus(m_type, m_name)
                               : QDBusConnection::connectToBus(m_address, m_name);
}

} // namespace platform
