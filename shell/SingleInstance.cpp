#include "SingleInstance.h"

#include "RuntimeDir.h"
#include "WindowMessages.h"
#include "WindowNames.h"

#include <QDir>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace shell {
namespace {

QString reason(const QString& what)
{
    return what + QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

QString defaultCacheHome()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return QString::fromLocal8Bit(cache);
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? QString::fromLocal8Bit(home) + QLatin1String("/.cache") : QString();
}

// Clears whatever is not a plain file at the lock's place; only this user can have put it there.
bool clearPlace(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT || (errno == EISDIR && ::rmdir(path.c_str()) == 0);
}

} // namespace

SingleInstance::SingleInstance(const QString& directory)
{
    QString dir = directory;
    if (dir.isEmpty())
        dir = lockDirectory(std::getenv("XDG_RUNTIME_DIR"), defaultCacheHome(), &m_error);
    if (!dir.isEmpty())
        m_path = QDir(dir).filePath(QLatin1String(kLockName));
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockDirectory(const char* xdgRuntimeDir, const QString& cacheHome, QString* error)
{
    std::string why;
    struct stat st {};
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/' && ::stat(xdgRuntimeDir, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return QString::fromLocal8Bit(xdgRuntimeDir);
    std::string directory;
    if (cacheHome.isEmpty())
        why = "no private runtime directory and no home folder";
    else if (!QDir().mkpath(cacheHome))
        why = "cannot create " + cacheHome.toStdString();
    else
        directory = platform::runtimeDirectory(nullptr, QFile::encodeName(cacheHome).toStdString(), &why);
    if (directory.empty() && error)
        *error = QString::fromStdString(why);
    return QString::fromStdString(directory);
}

bool SingleInstance::acquire()
{
    m_heldElsewhere = false;
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty()) {
        m_error = QLatin1String("no place for the lock: ") + m_error;
        return false;
    }
    const std::string path = QFile::encodeName(m_path).toStdString();
    // A few rounds: each one may clear something planted, or lose to a holder that just left.
    for (int round = 0; round < 4; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if ((errno == ELOOP || errno == EISDIR || errno == ENXIO) && clearPlace(path))
                continue;
            m_error = reason(QLatin1String("cannot open ") + m_path);
            return false;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            if (!clearPlace(path)) {
                m_error = reason(QLatin1String("cannot clear ") + m_path);
                return false;
            }
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_heldElsewhere = errno == EWOULDBLOCK;
            m_error = m_heldElsewhere ? QLatin1String("another instance holds ") + m_path
                                      : reason(QLatin1String("cannot lock ") + m_path);
            ::close(fd);
            return false;
        }
        // The holder before us may have removed the file after we opened it.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            ::close(fd);
            continue;
        }
        // The pid is for people and scripts; the lock itself decides.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            m_error = reason(QLatin1String("cannot write ") + m_path); // held all the same
        m_fd = fd;
        return true;
    }
    m_error = QLatin1String("cannot settle the lock at ") + m_path;
    return false;
}

bool SingleInstance::isHeld() const
{
    return m_fd >= 0;
}

void SingleInstance::release()
{
    if (m_fd < 0)
        return;
    const std::string path = QFile::encodeName(m_path).toStdString();
    struct stat held {};
    struct stat named {};
    if (::fstat(m_fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlink(path.c_str());
    ::close(m_fd);
    m_fd = -1;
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
