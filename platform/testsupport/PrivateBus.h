#pragma once

#include "ServiceProcess.h"
#include "TestSupport.h"

#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace platform::test {

// A bus daemon of the test's own, run from a session-like configuration that listens in a
// private directory; it stands in for the system bus too (point DBUS_SYSTEM_BUS_ADDRESS at it).
// The daemon and everything it leaves go with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not come up.
    const QString& address() const { return m_address; }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {});
    bool hasOwner(const QString& name);
    // Changes properties of a python-dbusmock object, which announces them by PropertiesChanged;
    // the error, empty on success.
    QString updateMockProperties(const QString& service, const QString& path, const QString& interface,
                                 const QVariantMap& properties);
    // Connections to the bus, this helper's own included.
    int connectionCount();

    // Runs `python3 -m dbusmock` with the arguments against this bus (as system and session bus)
    // and waits for busName; null, with a test failure, when it does not come up.
    std::unique_ptr<ServiceProcess> startMock(const QStringList& arguments, const QString& busName);

    // A file in the bus's private directory, e.g. for a mock's call log.
    QString file(const QString& name) const;

private:
    TempDir m_dir;
    std::unique_ptr<ServiceProcess> m_daemon;
    QString m_address;
    QString m_connectionName;
    bool m_connected = false;
};

// A private bus as the system bus of this test process: libdbus reads DBUS_SYSTEM_BUS_ADDRESS
// only once per process, so one such bus serves every test of a process that uses it.
class PrivateSystemBus : public PrivateBus {
public:
    PrivateSystemBus() : m_systemBus("DBUS_SYSTEM_BUS_ADDRESS", address().toStdString()) {}

private:
    ScopedEnv m_systemBus;
};

} // namespace platform::test
