/*
 * Connects logind's PrepareForSleep signal straight to the watcher's own sigPrepareForSleep, so
 * the bool is passed on unchanged with no slot in between. The constructor subscribes once, on the
 * connection that m_bus holds.
 */
#include "LogindSuspendWatcher.h"

namespace platform {

LogindSuspendWatcher::LogindSuspendWatcher(const QString& systemBusAddress, QObject* parent)
    : SuspendWatcher(parent), m_bus(QDBusConnection::SystemBus, systemBusAddress, "suspend")
{
    m_bus.get().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                        this, SIGNAL(sigPrepareForSleep(bool)));
}

std::unique_ptr<SuspendWatcher> createSuspendWatcher()
{
    return std::make_unique<LogindSuspendWatcher>();
}

} // namespace platform
