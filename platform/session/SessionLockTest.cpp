#include "LogindSessionLock.h"
#include "ServiceProcess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace platform::test {

namespace {

const char kSessionId[] = "c7";

// A private bus daemon standing in for the system and the session bus.
class PrivateBus {
public:
    PrivateBus()
        : m_daemon(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address")})
    {
        address = QString::fromUtf8(m_daemon.readLine(10000));
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return observer().call(message, QDBus::Block, 5000);
    }

    bool hasOwner(const QString& name)
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {name});
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    int connectionCount()
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        int count = 0;
        for (const QString& name : reply.arguments().value(0).toStringList())
            count += name.startsWith(QLatin1Char(':')) ? 1 : 0;
        return count;
    }

    // Runs a python-dbusmock template against this bus and waits for its name.
    std::unique_ptr<ServiceProcess> startMock(const QStringList& arguments, const QString& busName)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        auto mock = std::make_unique<ServiceProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments, environment);
        if (!waitUntil([&] { return hasOwner(busName) || !mock->isRunning(); }, std::chrono::seconds(20)) ||
            !hasOwner(busName)) {
            ADD_FAILURE() << "mock did not come up: " << mock->errorOutput().constData();
            return nullptr;
        }
        return mock;
    }

    QString address;

private:
    QDBusConnection observer()
    {
        if (!m_connected) {
            m_connected = true;
            QDBusConnection::connectToBus(address, QStringLiteral("observer"));
        }
        return QDBusConnection(QStringLiteral("observer"));
    }

    ServiceProcess m_daemon;
    bool m_connected = false;
};

class SessionLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override { ASSERT_FALSE(bus.address.isEmpty()) << "no dbus-daemon"; }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("observer")); }

    // Starts logind with one session of ours and returns that session's object path.
    QString startLogind()
    {
        logind = bus.startMock({QStringLiteral("--template"), QStringLiteral("logind")},
                               QStringLiteral("org.freedesktop.login1"));
        if (!logind)
            return {};
        const QDBusMessage reply =
            bus.call(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
                     {QString::fromLatin1(kSessionId), QStringLiteral("seat0"),
                      QVariant::fromValue(uint(getuid())), QStringLiteral("user"), true});
        return reply.arguments().value(0).toString();
    }

    void setLockedHint(const QString& sessionPath, bool locked)
    {
        bus.call(QStringLiteral("org.freedesktop.login1"), sessionPath,
                 QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), {locked});
    }

    // How often the mock saw the method called, from its call log.
    int mockCalls(const QString& service, const QString& path, const QString& method)
    {
        const QDBusMessage reply = bus.call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                            QStringLiteral("GetMethodCalls"), {method});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return -1;
        const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
        int count = 0;
        calls.beginArray();
        while (!calls.atEnd()) {
            qulonglong timestamp = 0;
            QVariantList arguments;
            calls.beginStructure();
            calls >> timestamp >> arguments;
            calls.endStructure();
            ++count;
        }
        calls.endArray();
        return count;
    }

    LogindSessionLock::Options options(const QString& system, const QString& session) const
    {
        LogindSessionLock::Options o;
        o.systemBusAddress = system;
        o.sessionBusAddress = session;
        o.sessionId = QString::fromLatin1(kSessionId);
        o.callTimeoutMs = 5000; // python mocks on a loaded machine answer slowly
        return o;
    }

    PrivateBus bus;
    std::unique_ptr<ServiceProcess> logind;
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/lumo-test-bus");
};

TEST_F(SessionLockTest, FollowsLogindsLockedHintOverOneConnection)
{
    const QString sessionPath = startLogind();
    ASSERT_FALSE(sessionPath.isEmpty());

    LogindSessionLock lock(options(bus.address, nowhere));
    EXPECT_FALSE(lock.isLocked());
    const int connections = bus.connectionCount();

    setLockedHint(sessionPath, true);
    EXPECT_TRUE(lock.isLocked());
    for (int i = 0; i < 20; ++i)
        lock.isLocked();
    setLockedHint(sessionPath, false);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(bus.connectionCount(), connections) << "polls must reuse the one connection";

    EXPECT_TRUE(lock.lockWorkStation());
    EXPECT_EQ(mockCalls(QStringLiteral("org.freedesktop.login1"), sessionPath, QStringLiteral("Lock")), 1);
}

TEST_F(SessionLockTest, FallsBackToTheScreenSaverWhereLogindCannotAnswer)
{
    auto saver = bus.startMock({QStringLiteral("--template"),
                                QStringLiteral(LUMO_TEST_DATA_DIR "/freedesktop_screensaver.py"),
                                QStringLiteral("--parameters"), QStringLiteral("{\"active\": true}")},
                               QStringLiteral("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(saver);

    // The first: no system bus at all; the second: a system bus without logind.
    for (const QString& system : {nowhere, bus.address}) {
        SCOPED_TRACE(system.toStdString());
        LogindSessionLock lock(options(system, bus.address));
        bus.call(QStringLiteral("org.freedesktop.ScreenSaver"),
                 QStringLiteral("/org/freedesktop/ScreenSaver"),
                 QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SetActive"), {true});
        EXPECT_TRUE(lock.isLocked());
        bus.call(QStringLiteral("org.freedesktop.ScreenSaver"),
                 QStringLiteral("/org/freedesktop/ScreenSaver"),
                 QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SetActive"), {false});
        EXPECT_FALSE(lock.isLocked());

        EXPECT_TRUE(lock.lockWorkStation());
        EXPECT_TRUE(waitUntil([&] { return lock.isLocked(); }, std::chrono::seconds(10)))
            << "the lock request reached the screen saver";
    }
}

TEST_F(SessionLockTest, NoServiceAnywhereCountsAsNotLockedAndDoesNotBlock)
{
    for (const QString& address : {nowhere, bus.address}) {
        SCOPED_TRACE(address.toStdString());
        LogindSessionLock::Options o = options(address, address);
        o.sessionId.clear(); // the caller's own session, as in the program
        // With a long call time-out, a lock that waited for answers would need minutes here.
        o.callTimeoutMs = 30000;
        LogindSessionLock lock(o);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(lock.isLocked());
        EXPECT_FALSE(lock.lockWorkStation());
        EXPECT_LT(timer.elapsed(), o.callTimeoutMs)
            << "a missing service answers at once, not after a time-out";
    }
}

} // namespace

} // namespace platform::test
