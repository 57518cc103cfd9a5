#include "LogindSessionLock.h"

#include <QAtomicInt>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariant>

namespace platform {

namespace {

const char kLogindService[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";
const char kLogindSession[] = "org.freedesktop.login1.Session";
// logind resolves this to the caller's session, or the user's graphical one.
const char kOwnSessionPath[] = "/org/freedesktop/login1/session/auto";

const char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
const char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
const char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";

QString uniqueConnectionName(const char* bus)
{
    static QAtomicInt counter;
    return QStringLiteral("lumo-session-lock-%1-%2")
        .arg(QLatin1String(bus))
        .arg(counter.fetchAndAddRelaxed(1));
}

bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The single bool a reply carries, whether plain or wrapped in a variant (property reads).
bool replyBool(const QDBusMessage& reply, bool& out)
{
    if (!isReply(reply) || reply.arguments().size() != 1)
        return false;
    QVariant value = reply.arguments().at(0);
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() != QMetaType::Bool)
        return false;
    out = value.toBool();
    return true;
}

} // namespace

LogindSessionLock::LogindSessionLock() : LogindSessionLock(Options()) {}

LogindSessionLock::LogindSessionLock(Options options)
    : m_options(std::move(options)), m_system{QDBusConnection::SystemBus, m_options.systemBusAddress,
                                              uniqueConnectionName("system")},
      m_session{QDBusConnection::SessionBus, m_options.sessionBusAddress, uniqueConnectionName("session")}
{
}

LogindSessionLock::~LogindSessionLock()
{
    QDBusConnection::disconnectFromBus(m_system.name);
    QDBusConnection::disconnectFromBus(m_session.name);
}

QDBusConnection LogindSessionLock::connection(Bus& bus)
{
    QDBusConnection existing(bus.name);
    if (bus.everTried && (existing.isConnected() || bus.queriesUntilRetry-- > 0))
        return existing;

    if (bus.everTried)
        QDBusConnection::disconnectFromBus(bus.name);
    bus.everTried = true;
    bus.queriesUntilRetry = m_options.reconnectEvery;
    if (&bus == &m_system)
        m_sessionPath.clear(); // a restarted logind may know us under another path
    return bus.address.isEmpty() ? QDBusConnection::connectToBus(bus.type, bus.name)
                                 : QDBusConnection::connectToBus(bus.address, bus.name);
}

QString LogindSessionLock::sessionPath(QDBusConnection& system)
{
    if (!m_sessionPath.isEmpty())
        return m_sessionPath;

    QString id = m_options.sessionId;
    if (id.isEmpty())
        id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        return m_sessionPath = QLatin1String(kOwnSessionPath);

    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                       QLatin1String(kLogindManager), QStringLiteral("GetSession"));
    call << id;
    const QDBusMessage reply = system.call(call, QDBus::Block, m_options.callTimeoutMs);
    if (isReply(reply) && reply.arguments().size() == 1)
        m_sessionPath = qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
    return m_sessionPath;
}

LogindSessionLock::Answer LogindSessionLock::logindLocked()
{
    QDBusConnection system = connection(m_system);
    if (!system.isConnected())
        return Answer::Unavailable;
    const QString path = sessionPath(system);
    if (path.isEmpty())
        return Answer::Unavailable;

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kLogindService), path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QLatin1String(kLogindSession) << QStringLiteral("LockedHint");
    const QDBusMessage reply = system.call(call, QDBus::Block, m_options.callTimeoutMs);
    bool locked = false;
    if (!replyBool(reply, locked)) {
        m_sessionPath.clear(); // the session may have gone; look it up again next time
        return Answer::Unavailable;
    }
    return locked ? Answer::Yes : Answer::No;
}

LogindSessionLock::Answer LogindSessionLock::screenSaverActive()
{
    QDBusConnection session = connection(m_session);
    if (!session.isConnected())
        return Answer::Unavailable;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                                       QLatin1String(kScreenSaverInterface), QStringLiteral("GetActive"));
    bool active = false;
    if (!replyBool(session.call(call, QDBus::Block, m_options.callTimeoutMs), active))
        return Answer::Unavailable;
    return active ? Answer::Yes : Answer::No;
}

bool LogindSessionLock::isLocked()
{
    const Answer logind = logindLocked();
    if (logind != Answer::Unavailable)
        return logind == Answer::Yes;
    return screenSaverActive() == Answer::Yes;
}

bool LogindSessionLock::lockWorkStation()
{
    QDBusConnection system = connection(m_system);
    if (system.isConnected()) {
        const QString path = sessionPath(system);
        if (!path.isEmpty()) {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                QLatin1String(kLogindService), path, QLatin1String(kLogindSession), QStringLiteral("Lock"));
            if (isReply(system.call(call, QDBus::Block, m_options.callTimeoutMs)))
                return true;
        }
    }

    QDBusConnection session = connection(m_session);
    if (!session.isConnected())
        return false;
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << QLatin1String(kScreenSaverService);
    bool present = false;
    if (!replyBool(session.call(hasOwner, QDBus::Block, m_options.callTimeoutMs), present) || !present)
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
