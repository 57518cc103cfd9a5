#pragma once

#include "BusConnection.h"
#include "SessionLock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;
class QTimer;

namespace platform {

// The lock state of our logind session, kept current by logind's Lock and Unlock signals and
// the session's LockedHint changes; where logind cannot answer, the freedesktop screen saver's
// ActiveChanged on the session bus stands in. Each state is read once when its service appears
// (at start, after the service restarts or the bus comes back), so isLocked() asks nobody, and
// every change of the answer reaches the change handler. A missing bus, or a session logind did
// not know yet, is tried again now and then: on queries, and by a retry timer that runs only
// while something is missing and slows down while it stays so. Signals arrive through the
// thread's event loop.
class LogindSessionLock : public QObject, public SessionLock {
    Q_OBJECT
public:
    struct Options {
        QString systemBusAddress;    // empty: the standard system bus
        QString sessionBusAddress;   // empty: the standard session bus
        QString sessionId;           // empty: XDG_SESSION_ID, else logind's idea of the caller's session
        int callTimeoutMs = 200;     // calls run on the GUI thread
        int reconnectEvery = 50;     // isLocked() calls between two attempts to reach a lost bus
        int retryIntervalMs = 10000; // first wait of the retry timer; it doubles up to 16 times this
    };

    LogindSessionLock();
    explicit LogindSessionLock(Options options);
    ~LogindSessionLock() override;
    LogindSessionLock(const LogindSessionLock&) = delete;
    LogindSessionLock& operator=(const LogindSessionLock&) = delete;

    bool isLocked() override;
    bool lockWorkStation() override;

private slots:
    void onLock();
    void onUnlock();
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);
    void onScreenSaverActiveChanged(bool active);
    void onLogindOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
    void onScreenSaverOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    enum class Answer { No, Yes, Unavailable };

    struct Bus {
        BusConnection connection;
        int queriesUntilRetry = 0;
        QDBusServiceWatcher* watcher = nullptr;
    };

    // Connects a bus not (or no longer) connected, at most every reconnectEvery queries.
    void keepConnected(Bus& bus);
    // Reconnects what is missing when its turn has come.
    void maintain();
    bool answer() const;
    bool somethingMissing() const;
    // Tells the change handler when the answer changed, and runs the retry timer while needed.
    void report();
    void onRetry();
    // Watches the bus's service and reads its state.
    void attach(Bus& bus);
    void attachLogind();
    void detachLogind();
    // Connects or disconnects the slots of logind's signals for our session.
    void subscribeSession(bool subscribe);
    void attachScreenSaver();
    QString lookUpSessionPath(QDBusConnection& system);
    bool readBool(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments, bool& out);

    Options m_options;
    Bus m_system;
    Bus m_session;
    QString m_sessionPath; // the real object path, which logind's signals carry
    int m_queriesUntilSessionLookUp = 0;
    Answer m_logind = Answer::Unavailable;
    Answer m_screenSaver = Answer::Unavailable;
    bool m_reported = false;
    QTimer* m_retryTimer = nullptr;
};

} // namespace platform
