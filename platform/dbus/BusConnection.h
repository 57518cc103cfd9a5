#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform {

// A D-Bus connection of one object's own, closed with it, so its subscriptions and a lost
// bus concern nobody else. Tests give a bus address; the program the standard bus.
class BusConnection {
public:
    // An empty address means the standard bus of the type (its environment variable where set).
    BusConnection(QDBusConnection::BusType type, const QString& address, const char* purpose);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    QDBusConnection get() const { return QDBusConnection(m_name); }
    bool isConnected() const { return get().isConnected(); }
    // Closes the connection and opens it again.
    QDBusConnection reconnect();

private:
    QDBusConnection::BusType m_type;
    QString m_address;
    QString m_name;
};

} // namespace platform
