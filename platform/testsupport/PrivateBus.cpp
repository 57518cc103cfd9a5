/*
 * Starts a dbus-daemon from a configuration written into a temporary directory, and talks to it
 * over a named QtDBus connection. The constructor writes the configuration, launches the daemon
 * and keeps the address it prints; that address then serves both the connection opened by the
 * first call() and the environment of each mock. The queries and the property update go through
 * call(), and startMock() polls hasOwner() to learn when a mock is ready.
 */
#include "PrivateBus.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace platform::test {

namespace {

// QtDBus keeps connections by name for the whole process, so each bus needs its own: the first
// gets lumo-test-bus-0, the next lumo-test-bus-1.
QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("lumo-test-bus-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

PrivateBus::PrivateBus() : m_dir("lumo-bus"), m_connectionName(uniqueConnectionName())
{
    const QString socket = QString::fromStdString(m_dir.file("bus"));
    const QString config = QString::fromStdString(m_dir.file("bus.conf"));
    QFile file(config);
    // Returning here leaves m_daemon null and m_address empty, which is how address() reports a
    // bus that is not there.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Anyone on the machine's user may own any name and talk to anyone: as on a session bus.
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:path=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(socket)
            .toUtf8());
    // Closing flushes the buffered text, so the daemon started next reads a complete file.
    file.close();
    // With --nofork the daemon stays the direct child, so stopping the ServiceProcess stops the
    // bus itself. --print-address sends the address to standard output, where the readLine below
    // picks it up.
    m_daemon = std::make_unique<ServiceProcess>(
        QStringLiteral("dbus-daemon"),
        QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // Waits up to 10 s; a daemon that exits or stays silent gives an empty address.
    m_address = QString::fromUtf8(m_daemon->readLine(10000));
}

PrivateBus::~PrivateBus()
{
    // The client side goes first, while the daemon still runs. A bus that was never called has no
    // connection to drop.
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_connectionName);
    // Ends the daemon before m_dir is destroyed and deletes the directory that holds its socket.
    m_daemon.reset();
}

QString PrivateBus::file(const QString& name) const
{
    return QString::fromStdString(m_dir.file(name.toStdString()));
}

QDBusMessage PrivateBus::call(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QVariantList& arguments)
{
    // Connecting on first use keeps a bus that only hands out its address free of a connection of
    // its own. The flag records the attempt, not its success, so there is one attempt per bus.
    if (!m_connected) {
        m_connected = true;
        QDBusConnection::connectToBus(m_address, m_connectionName);
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Looks up the connection by its name and blocks for at most 5 s without running the event
    // loop. Failure comes back as an error message, so callers look at the reply's type.
    return QDBusConnection(m_connectionName).call(message, QDBus::Block, 5000);
}

bool PrivateBus::hasOwner(const QString& name)
{
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {name});
    // An error reply counts as "no owner", and value(0) on an empty list gives an invalid variant,
    // which converts to false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

QString PrivateBus::updateMockProperties(const QString& service, const QString& path,
                                         const QString& interface, const QVariantMap& properties)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                    QStringLiteral("UpdateProperties"), {interface, properties});
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    // An empty string means success to the caller, so a failure without a text of its own needs
    // this one.
    return reply.errorMessage().isEmpty() ? QStringLiteral("no answer") : reply.errorMessage();
}

int PrivateBus::connectionCount()
{
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    int count = 0;
    // The daemon gives each connection a unique name that starts with a colon; well-known names
    // are extra and are skipped. The list org.freedesktop.DBus, :1.0, :1.1 counts as 2. A failed
    // call yields an empty list and so 0.
    for (const QString& name : reply.arguments().value(0).toStringList())
        count += name.startsWith(QLatin1Char(':')) ? 1 : 0;
    return count;
}

std::unique_ptr<ServiceProcess> PrivateBus::startMock(const QStringList& arguments, const QString& busName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // The distribution's interpreter: it has python3-dbusmock, whatever else is on PATH.
    auto mock = std::make_unique<ServiceProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments, environment);
    // The wait also ends when the mock exits, so a broken one does not cost the full 20 s. Since
    // either outcome ends it, the second hasOwner() tells which one it was.
    if (!waitUntil([&] { return hasOwner(busName) || !mock->isRunning(); }, std::chrono::seconds(20)) ||
        !hasOwner(busName)) {
        ADD_FAILURE() << "mock did not come up: " << mock->errorOutput().constData();
        return nullptr;
    }
    return mock;
}

} // namespace platform::test
