#pragma once

#include "SessionLock.h"

#include <QDBusConnection>
#include <QString>

namespace platform {

// Reads logind's LockedHint of our session and asks logind to lock it. Where logind cannot
// answer, the freedesktop screen saver on the session bus stands in. Each bus is connected
// once and reused; a missing bus is retried now and then, not at every poll.
class LogindSessionLock : public SessionLock {
public:
    struct Options {
        QString systemBusAddress;  // empty: the standard system bus
        QString sessionBusAddress; // empty: the standard session bus
        QString sessionId;         // empty: XDG_SESSION_ID, else logind's idea of the caller's session
        int callTimeoutMs = 200;   // the poll runs on the GUI thread several times a second
        int reconnectEvery = 50;   // queries between two attempts to reach a missing bus
    };

    LogindSessionLock();
    explicit LogindSessionLock(Options options);
    ~LogindSessionLock() override;
    LogindSessionLock(const LogindSessionLock&) = delete;
    LogindSessionLock& operator=(const LogindSessionLock&) = delete;

    bool isLocked() override;
    bool lockWorkStation() override;

private:
    enum class Answer { No, Yes, Unavailable };

    struct Bus {
        QDBusConnection::BusType type;
        QString address;
        QString name; // of our private connection
        int queriesUntilRetry = 0;
        bool everTried = false;
    };

    QDBusConnection connection(Bus& bus);
    Answer logindLocked();
    Answer screenSaverActive();
    QString sessionPath(QDBusConnection& system);

    Options m_options;
    Bus m_system;
    Bus m_session;
    QString m_sessionPath;
};

} // namespace platform
