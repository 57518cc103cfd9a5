#include "SingleInstance.h"

#include "RuntimeDir.h"
#include "WindowMessages.h"
#include "WindowNames.h"

#include <QDir>

#include <cerrno>
#include <signal.h>

namespace shell {

SingleInstance::SingleInstance(const QString& directory)
{
    QString dir = directory;
    if (dir.isEmpty())
        dir = QString::fromStdString(platform::runtimeDirectory());
    if (!dir.isEmpty())
        m_lock = std::make_unique<QLockFile>(QDir(dir).filePath(QLatin1String(kLockName)));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (!m_lock)
        return true;
    // Never stale by age: a long-running holder keeps its lock; only a dead holder loses it.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() != QLockFile::LockFailedError)
        return true; // no lock can be made here; run rather than refuse to start
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock->getLockInfo(&pid, &host, &application) && pid > 0 &&
        ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        m_lock->removeStaleLockFile();
        return m_lock->tryLock(0);
    }
    return false;
}

bool SingleInstance::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void SingleInstance::release()
{
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::showRunningInstance()
{
    const platform::PortHandle window = platform::findWindow(kMainWindowName);
    if (window == 0)
        return false;
    platform::PortMessage message;
    message.message = kShowTavrinLumoWindow;
    return platform::portPost(window, message);
}

} // namespace shell
