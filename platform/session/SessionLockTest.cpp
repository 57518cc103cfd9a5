/*
 * Runs the session lock and the suspend watcher against mock services on a private message bus, so
 * the desktop's own logind and screen saver play no part. The fixture starts the mocks and changes
 * their state over D-Bus, and the tests then watch how the lock follows. Signals are delivered
 * only while the event loop runs, so expectations that depend on one go through eventually().
 * Passing an address where no bus listens takes one source away and shows which of the two gave
 * the answer.
 */
#include "LogindSessionLock.h"
#include "LogindSuspendWatcher.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace platform::test {

namespace {

// The mock session is created under this id and the lock is told to look for it, so the
// environment's XDG_SESSION_ID does not matter unless a test clears the option.
const char kSessionId[] = "c7";
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");

// Waits for the condition while letting D-Bus signals in.
bool eventually(const std::function<bool()>& condition)
{
    // Without processEvents() the lock's slots would not run and the condition would keep seeing
    // the old state.
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

class SessionLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    // A fatal failure in SetUp keeps the test body from running, so tests can rely on having a
    // bus.
    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon"; }

    // Starts logind with one session of ours and returns that session's object path.
    QString startLogind()
    {
        // The mock writes its calls to the log file that lockedHintReads() searches.
        logind = bus.startMock(
            {QStringLiteral("--template"), QStringLiteral("logind"), QStringLiteral("-l"), log}, kLogind);
        // Callers assert that the path is not empty, which also catches a mock that did not start.
        if (!logind)
            return {};
        const QDBusMessage reply =
            bus.call(kLogind, QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
                     {QString::fromLatin1(kSessionId), QStringLiteral("seat0"),
                      QVariant::fromValue(uint(getuid())), QStringLiteral("user"), true});
        return reply.arguments().value(0).toString();
    }

    void callSession(const QString& sessionPath, const QString& method, const QVariantList& arguments = {})
    {
        const QDBusMessage reply = bus.call(
            kLogind, sessionPath, QStringLiteral("org.freedesktop.login1.Session"), method, arguments);
        // ASSERT leaves only this helper; the calling test goes on with a recorded failure.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    void setScreenSaverActive(bool active)
    {
        bus.call(kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaver,
                 QStringLiteral("SetActive"), {active});
    }

    // LockedHint reads logind answered, from its log.
    int lockedHintReads()
    {
        QFile file(log);
        // -1 cannot be mistaken for a real count, so an unreadable log fails the comparison
        // instead of passing as no reads.
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return file.readAll().count("org.freedesktop.login1.Session.LockedHint");
    }

    LogindSessionLock::Options options(const QString& system, const QString& session) const
    {
        LogindSessionLock::Options o;
        o.systemBusAddress = system;
        o.sessionBusAddress = session;
        o.sessionId = QString::fromLatin1(kSessionId);
        o.callTimeoutMs = 5000; // python mocks on a loaded machine answer slowly
        // With 1, one query is skipped and the next tries again, so tests need few queries to get
        // a reconnect or a new session look-up.
        o.reconnectEvery = 1;
        return o;
    }

    // The order matters: the log path is made from the bus, and the logind process, declared
    // later, is stopped before the bus goes.
    PrivateBus bus;
    const QString log = bus.file(QStringLiteral("logind.log"));
    std::unique_ptr<ServiceProcess> logind;
    // No socket exists at this path, so connecting fails and the source behind it stays out of the
    // test.
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/lumo-test-bus");
};

// The session bus is out of reach, so each answer here comes from logind alone.
TEST_F(SessionLockTest, FollowsLogindsSignalsWithoutAskingPerQuery)
{
    const QString sessionPath = startLogind();
    ASSERT_FALSE(sessionPath.isEmpty());

    LogindSessionLock lock(options(bus.address(), nowhere));
    EXPECT_FALSE(lock.isLocked());
    // Counted after the first query, so the lock's own connection is already included.
    const int connections = bus.connectionCount();

    callSession(sessionPath, QStringLiteral("Lock"));
    EXPECT_TRUE(eventually([&] { return lock.isLocked(); })) << "Lock signal";
    callSession(sessionPath, QStringLiteral("Unlock"));
    EXPECT_TRUE(eventually([&] { return !lock.isLocked(); })) << "Unlock signal";
    callSession(sessionPath, QStringLiteral("SetLockedHint"), {true});
    EXPECT_TRUE(eventually([&] { return lock.isLocked(); })) << "LockedHint changed";
    callSession(sessionPath, QStringLiteral("SetLockedHint"), {false});
    EXPECT_TRUE(eventually([&] { return !lock.isLocked(); }));
    // If queries read the property themselves, these fifty would push the count in the log far
    // above one.
    for (int i = 0; i < 50; ++i)
        lock.isLocked();
    EXPECT_EQ(lockedHintReads(), 1) << "read once at start, then kept by the signals";
    EXPECT_EQ(bus.connectionCount(), connections) << "queries must reuse the one connection";

    // True means that logind replied to the call; the locked state itself follows with its signal,
    // hence the wait.
    EXPECT_TRUE(lock.lockWorkStation());
    EXPECT_TRUE(eventually([&] { return lock.isLocked(); })) << "the lock request reached logind";
}

// The condition calls isLocked(), so even if the owner change is handled before the session
// exists, the queries bring on another look-up.
TEST_F(SessionLockTest, ReadsTheStateAgainWhenLogindComesBack)
{
    ASSERT_FALSE(startLogind().isEmpty());
    LogindSessionLock lock(options(bus.address(), nowhere));
    EXPECT_FALSE(lock.isLocked());

    // The new logind knows our session only after it took its name, and it is locked there.
    logind.reset();
    const QString sessionPath = startLogind();
    ASSERT_FALSE(sessionPath.isEmpty());
    // The hint changes either before the lock finds the session, and is then read, or after it,
    // and then comes as a signal; both must end in locked.
    callSession(sessionPath, QStringLiteral("SetLockedHint"), {true});
    EXPECT_TRUE(eventually([&] { return lock.isLocked(); }));
}

// The conditions look only at the counter and never query the lock, so what gets noticed comes
// from signals and the retry timer.
TEST_F(SessionLockTest, TellsEveryChangeWithoutBeingAsked)
{
    ASSERT_FALSE(startLogind().isEmpty());
    LogindSessionLock::Options o = options(bus.address(), nowhere);
    // Short waits keep the test quick: 50 ms, then 100, 200, 400 and at most 800.
    o.retryIntervalMs = 50;
    LogindSessionLock lock(o);
    int changes = 0;
    lock.setChangeHandler([&] { ++changes; });

    // Nobody queries: the retry timer finds the session the new logind learns late.
    logind.reset();
    const QString sessionPath = startLogind();
    ASSERT_FALSE(sessionPath.isEmpty());
    callSession(sessionPath, QStringLiteral("SetLockedHint"), {true});
    // The restart alone adds nothing to the count: without logind and a screen saver the answer is
    // false, the same as before.
    EXPECT_TRUE(eventually([&] { return changes == 1; }));
    callSession(sessionPath, QStringLiteral("Unlock"));
    EXPECT_TRUE(eventually([&] { return changes == 2; }));
    EXPECT_FALSE(lock.isLocked());
    // The query just made must not report the same change a second time.
    EXPECT_EQ(changes, 2);
}

// The mock starts out active, so a true answer before the first signal can only come from the read
// at start.
TEST_F(SessionLockTest, FallsBackToTheScreenSaverWhereLogindCannotAnswer)
{
    auto saver = bus.startMock({QStringLiteral("--template"),
                                QStringLiteral(LUMO_TEST_DATA_DIR "/freedesktop_screensaver.py"),
                                QStringLiteral("--parameters"), QStringLiteral("{\"active\": true}")},
                               kScreenSaver);
    ASSERT_TRUE(saver);

    // The first: no system bus at all; the second: a system bus without logind.
    for (const QString& system : {nowhere, bus.address()}) {
        SCOPED_TRACE(system.toStdString());
        LogindSessionLock lock(options(system, bus.address()));
        EXPECT_TRUE(lock.isLocked()) << "read at start";
        setScreenSaverActive(false);
        EXPECT_TRUE(eventually([&] { return !lock.isLocked(); }));
        setScreenSaverActive(true);
        EXPECT_TRUE(eventually([&] { return lock.isLocked(); }));
        setScreenSaverActive(false);
        EXPECT_TRUE(eventually([&] { return !lock.isLocked(); }));

        // For the screen saver, true means only that the request was sent, so the effect has to be
        // waited for.
        EXPECT_TRUE(lock.lockWorkStation());
        EXPECT_TRUE(eventually([&] { return lock.isLocked(); }))
            << "the lock request reached the screen saver";
        // The next round expects an active screen saver at its start.
        setScreenSaverActive(true);
    }
}

// Covers both kinds of absence: a bus that cannot be reached, and a bus that runs but has neither
// service on it.
TEST_F(SessionLockTest, NoServiceAnywhereCountsAsNotLockedAndDoesNotBlock)
{
    for (const QString& address : {nowhere, bus.address()}) {
        SCOPED_TRACE(address.toStdString());
        LogindSessionLock::Options o = options(address, address);
        o.sessionId.clear(); // the caller's own session, as in the program
        // With a long call time-out, a lock that waited for answers would need minutes here.
        o.callTimeoutMs = 30000;
        QElapsedTimer timer;
        timer.start();
        LogindSessionLock lock(o);
        // On the running bus a failed look-up skips one query and repeats on the next, so ten
        // queries make five more look-ups. A single one that waited out its 30 s would break the
        // limit below.
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(lock.isLocked());
        EXPECT_FALSE(lock.lockWorkStation());
        EXPECT_LT(timer.elapsed(), o.callTimeoutMs)
            << "a missing service answers at once, not after a time-out";
    }
}

// The mock emits the signal on request, so no machine has to sleep.
TEST_F(SessionLockTest, PrepareForSleepArrivesAsASignal)
{
    ASSERT_FALSE(startLogind().isEmpty());
    LogindSuspendWatcher watcher(bus.address());
    // The signal is sent only once, so the watcher has to be on the bus before the loop starts.
    ASSERT_TRUE(watcher.isConnected());
    std::vector<bool> seen;
    QObject::connect(&watcher, &SuspendWatcher::sigPrepareForSleep,
                     [&](bool sleeping) { seen.push_back(sleeping); });

    for (const bool sleeping : {true, false}) {
        // EmitSignal takes the signal's arguments as one list, here a single boolean to match the
        // signature "b".
        const QDBusMessage reply =
            bus.call(kLogind, QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"),
                     {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                      QStringLiteral("b"), QVariant::fromValue(QVariantList{sleeping})});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(eventually([&] { return seen.size() == 2; }));
    // Compares the order too: going to sleep must come before waking up.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

} // namespace

} // namespace platform::test
