/*
 * Keeps one locked-or-not answer from two sources, logind on the system bus and the screen saver
 * on the session bus, and tells the change handler when that answer flips. Attaching to a bus
 * watches its service, subscribes to its signals and then reads the current state; after that the
 * slots overwrite the source's state and call report(), which compares the answer with the last
 * one reported. A source that cannot answer is Unavailable, which is what lets the other one
 * speak. Lost buses and an unknown session are retried by countdowns that queries advance and that
 * the retry timer sets to zero.
 */
#include "LogindSessionLock.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace platform {

namespace {

const char kLogindService[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";
const char kLogindSession[] = "org.freedesktop.login1.Session";
// logind resolves this to the caller's session, or the user's graphical one.
const char kOwnSessionPath[] = "/org/freedesktop/login1/session/auto";
const char kProperties[] = "org.freedesktop.DBus.Properties";

const char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
const char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
const char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";

// A failed or timed-out call also yields a message, of the error type, so the type decides and not
// whether something came back.
bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The single value a reply carries, unwrapped from the variant of a property read.
QVariant replyValue(const QDBusMessage& reply)
{
    // The invalid variant returned here has no type, so it fails the type check in readBool() and
    // becomes an empty string in lookUpSessionPath().
    if (!isReply(reply) || reply.arguments().size() != 1)
        return {};
    QVariant value = reply.arguments().at(0);
    // Properties.Get wraps its value in a D-Bus variant, while GetActive and NameHasOwner return a
    // plain boolean; after this step callers can treat both alike.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

LogindSessionLock::LogindSessionLock() : LogindSessionLock(Options()) {}

// The timer must exist before report() runs, which starts it if a bus or the session is missing.
// No handler can be set yet, so a session that is already locked is recorded as reported without
// telling anyone; an owner that needs the starting state has to ask isLocked().
LogindSessionLock::LogindSessionLock(Options options)
    : m_options(std::move(options)), m_system{{QDBusConnection::SystemBus, m_options.systemBusAddress,
                                               "session-lock-system"},
                                              m_options.reconnectEvery},
      m_session{{QDBusConnection::SessionBus, m_options.sessionBusAddress, "session-lock-session"},
                m_options.reconnectEvery}
{
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(m_options.retryIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, &LogindSessionLock::onRetry);
    attach(m_system);
    attach(m_session);
    report();
}

// The timer and the watchers are children of this object, so QObject deletes them.
LogindSessionLock::~LogindSessionLock() = default;

// The countdown moves only while the bus is down. With reconnectEvery at 50, fifty calls see 50
// down to 1 and return, and the next one sees 0 and reconnects.
void LogindSessionLock::keepConnected(Bus& bus)
{
    if (bus.connection.isConnected() || bus.queriesUntilRetry-- > 0)
        return;
    bus.queriesUntilRetry = m_options.reconnectEvery;
    // The watcher is tied to the lost connection; attach() makes a new one if the bus is back.
    delete bus.watcher;
    bus.watcher = nullptr;
    if (&bus == &m_system) {
        // Clearing the path also keeps attachLogind() from trying to unsubscribe the old path on
        // the new connection.
        m_sessionPath.clear(); // a restarted logind may know us under another path
        m_logind = Answer::Unavailable;
    } else {
        m_screenSaver = Answer::Unavailable;
    }
    bus.connection.reconnect();
    attach(bus);
}

// Does nothing on a bus that is down, leaving the watcher null until keepConnected() gets through.
// The watcher is set up before the state is read, so a service that appears in between is still
// noticed.
void LogindSessionLock::attach(Bus& bus)
{
    QDBusConnection connection = bus.connection.get();
    if (!connection.isConnected())
        return;
    const bool system = &bus == &m_system;
    bus.watcher = new QDBusServiceWatcher(QLatin1String(system ? kLogindService : kScreenSaverService),
                                          connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    if (system) {
        connect(bus.watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &LogindSessionLock::onLogindOwnerChanged);
        attachLogind();
    } else {
        // Subscribed before GetActive is read, so a change that falls between the two still
        // arrives as a signal.
        connection.connect(QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                           QLatin1String(kScreenSaverInterface), QStringLiteral("ActiveChanged"), this,
                           SLOT(onScreenSaverActiveChanged(bool)));
        connect(bus.watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &LogindSessionLock::onScreenSaverOwnerChanged);
        attachScreenSaver();
    }
}

// Blocks the calling thread for up to callTimeoutMs without running the event loop, so no slot of
// this object runs in the middle. On an error, a time-out or a value that is not a boolean it
// returns false and leaves `out` as it was.
bool LogindSessionLock::readBool(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const QVariantList& arguments, bool& out)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QVariant value = replyValue(bus.call(call, QDBus::Block, m_options.callTimeoutMs));
    if (value.userType() != QMetaType::Bool)
        return false;
    out = value.toBool();
    return true;
}

// Takes the id from the options, then from XDG_SESSION_ID, then from logind, and has logind turn
// it into an object path. An empty result means the session is not known yet, which maintain()
// tries again later.
QString LogindSessionLock::lookUpSessionPath(QDBusConnection& system)
{
    QString id = m_options.sessionId;
    if (id.isEmpty())
        id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty()) {
        // Signals carry the session's own path, not the "auto" alias: ask for its id first.
        QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(kLogindService), QLatin1String(kOwnSessionPath),
                                           QLatin1String(kProperties), QStringLiteral("Get"));
        call << QLatin1String(kLogindSession) << QStringLiteral("Id");
        id = replyValue(system.call(call, QDBus::Block, m_options.callTimeoutMs)).toString();
        if (id.isEmpty())
            return {};
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                       QLatin1String(kLogindManager), QStringLiteral("GetSession"));
    call << id;
    const QDBusMessage reply = system.call(call, QDBus::Block, m_options.callTimeoutMs);
    if (!isReply(reply) || reply.arguments().size() != 1)
        return {};
    // A reply of another type casts to an empty object path and so counts as not found.
    return qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
}

// Safe to repeat, because detachLogind() first drops the subscriptions to the previous path. It
// may make three blocking calls (id, path, LockedHint), so at 200 ms each it can hold the thread
// for about 600 ms.
void LogindSessionLock::attachLogind()
{
    detachLogind();
    // Restarts the countdown, so that maintain() does not repeat a failed look-up right after
    // keepConnected() has attached.
    m_queriesUntilSessionLookUp = m_options.reconnectEvery;
    QDBusConnection system = m_system.connection.get();
    m_sessionPath = lookUpSessionPath(system);
    if (m_sessionPath.isEmpty())
        return;
    // Subscribing comes before reading, so a change in between is not lost. If the read fails, the
    // path and the signals stay, and the screen saver answers until logind sends something.
    subscribeSession(true);
    bool locked = false;
    if (readBool(system, QLatin1String(kLogindService), m_sessionPath, QLatin1String(kProperties),
                 QStringLiteral("Get"), {QLatin1String(kLogindSession), QStringLiteral("LockedHint")},
                 locked))
        m_logind = locked ? Answer::Yes : Answer::No;
}

void LogindSessionLock::detachLogind()
{
    m_logind = Answer::Unavailable;
    if (m_sessionPath.isEmpty())
        return;
    // The path must still be set here, since disconnecting needs the same path that was used to
    // connect.
    subscribeSession(false);
    m_sessionPath.clear();
}

void LogindSessionLock::subscribeSession(bool subscribe)
{
    struct Subscription {
        const char* interface;
        const char* name;
        const char* slot;
    };
    // The slot signatures are matched as text at run time, so they must change together with the
    // declarations in the header.
    static const Subscription subscriptions[] = {
        {kLogindSession, "Lock", SLOT(onLock())},
        {kLogindSession, "Unlock", SLOT(onUnlock())},
        {kProperties, "PropertiesChanged",
         SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList))},
    };
    QDBusConnection system = m_system.connection.get();
    for (const Subscription& s : subscriptions) {
        const QString interface = QLatin1String(s.interface);
        const QString name = QLatin1String(s.name);
        if (subscribe)
            system.connect(QLatin1String(kLogindService), m_sessionPath, interface, name, this, s.slot);
        else
            system.disconnect(QLatin1String(kLogindService), m_sessionPath, interface, name, this, s.slot);
    }
}

void LogindSessionLock::attachScreenSaver()
{
    m_screenSaver = Answer::Unavailable;
    QDBusConnection session = m_session.connection.get();
    bool active = false;
    if (readBool(session, QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                 QLatin1String(kScreenSaverInterface), QStringLiteral("GetActive"), {}, active))
        m_screenSaver = active ? Answer::Yes : Answer::No;
}

void LogindSessionLock::onLock()
{
    m_logind = Answer::Yes;
    report();
}

void LogindSessionLock::onUnlock()
{
    m_logind = Answer::No;
    report();
}

void LogindSessionLock::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList&)
{
    // The signal covers each interface of the session object, and its first argument names the one
    // that changed.
    if (interface != QLatin1String(kLogindSession))
        return;
    const QVariant hint = changed.value(QStringLiteral("LockedHint"));
    // Other session properties change too; without LockedHint in the map the value is invalid and
    // the known state stays.
    if (hint.userType() == QMetaType::Bool)
        m_logind = hint.toBool() ? Answer::Yes : Answer::No;
    report();
}

void LogindSessionLock::onScreenSaverActiveChanged(bool active)
{
    m_screenSaver = active ? Answer::Yes : Answer::No;
    report();
}

void LogindSessionLock::onLogindOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    // An empty new owner means logind left the bus. Otherwise a new process holds the name, so
    // path and state are looked up afresh.
    if (newOwner.isEmpty())
        detachLogind();
    else
        attachLogind();
    report();
}

void LogindSessionLock::onScreenSaverOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (newOwner.isEmpty())
        m_screenSaver = Answer::Unavailable;
    else
        attachScreenSaver();
    report();
}

void LogindSessionLock::maintain()
{
    keepConnected(m_system);
    keepConnected(m_session);
    // logind may have come up before it knew our session; look again now and then.
    if (m_sessionPath.isEmpty() && m_system.connection.isConnected() && m_queriesUntilSessionLookUp-- <= 0) {
        m_queriesUntilSessionLookUp = m_options.reconnectEvery;
        attachLogind();
    }
}

// Logind wins whenever it has answered: with logind at No and the screen saver at Yes the result
// is false.
bool LogindSessionLock::answer() const
{
    if (m_logind != Answer::Unavailable)
        return m_logind == Answer::Yes;
    return m_screenSaver == Answer::Yes;
}

// An absent screen saver does not count, because its watcher reports when it appears.
bool LogindSessionLock::somethingMissing() const
{
    return !m_system.connection.isConnected() || !m_session.connection.isConnected() ||
           m_sessionPath.isEmpty();
}

void LogindSessionLock::report()
{
    const bool locked = answer();
    if (!somethingMissing()) {
        m_retryTimer->stop();
        m_retryTimer->setInterval(m_options.retryIntervalMs);
    } else if (!m_retryTimer->isActive()) {
        // An active timer is left alone, since starting it again on each query would keep pushing
        // the retry back.
        m_retryTimer->start();
    }
    if (locked == m_reported)
        return;
    // Stored before the handler runs: a handler that calls isLocked() comes back into report() and
    // must find nothing new, or it would call itself again.
    m_reported = locked;
    notifyChanged();
}

void LogindSessionLock::onRetry()
{
    // Zeroed countdowns make maintain() try at once instead of waiting for more queries.
    m_system.queriesUntilRetry = 0;
    m_session.queriesUntilRetry = 0;
    m_queriesUntilSessionLookUp = 0;
    maintain();
    // With the default of 10 s the waits grow to 20, 40, 80 and 160 s and stay there. The interval
    // is set before report(), which starts the single-shot timer again.
    if (somethingMissing())
        m_retryTimer->setInterval(std::min(2 * m_retryTimer->interval(), 16 * m_options.retryIntervalMs));
    report();
}

bool LogindSessionLock::isLocked()
{
    maintain();
    report();
    return answer();
}

// Asks logind first and the screen saver if logind is out of reach or refuses. The new state is
// not set here; it arrives through the signals.
bool LogindSessionLock::lockWorkStation()
{
    keepConnected(m_system);
    keepConnected(m_session);
    QDBusConnection system = m_system.connection.get();
    if (system.isConnected() && !m_sessionPath.isEmpty()) {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(kLogindService), m_sessionPath,
                                           QLatin1String(kLogindSession), QStringLiteral("Lock"));
        if (isReply(system.call(call, QDBus::Block, m_options.callTimeoutMs)))
            return true;
    }

    QDBusConnection session = m_session.connection.get();
    if (!session.isConnected())
        return false;
    // send() only tells that the message was queued, so without this check a request to an absent
    // screen saver would count as taken.
    bool present = false;
    if (!readBool(session, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"),
                  {QLatin1String(kScreenSaverService)}, present) ||
        !present)
        return false;
    // A screen saver may take its time to raise the lock screen; the GUI thread does not wait.
    return session.send(
        QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                                       QLatin1String(kScreenSaverInterface), QStringLiteral("Lock")));
}

std::unique_ptr<SessionLock> createSessionLock()
{
    return std::make_unique<LogindSessionLock>();
}

} // namespace platform
