/*
 * Starts one child at a time, and signals, waits for and reaps it. The public methods that use the
 * pid take m_mutex, and reapWithin() is the one place that collects the child, stores its exit
 * code and clears the pid. A positive m_pid therefore means a child not yet reaped, whose number
 * the kernel cannot give to another process.
 */
#include "ChildProcess.h"

#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

int openExitFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Gives -1 when the kernel refuses, and reapWithin() then falls back to short sleeps.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

} // namespace

PosixChildProcess::PosixChildProcess(std::chrono::milliseconds grace) : m_grace(grace) {}

PosixChildProcess::~PosixChildProcess()
{
    stop();
}

bool PosixChildProcess::start(const std::vector<std::string>& argv, const StartOptions& options)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Comes before the reset below, because reaping the old child stores its exit code.
    stopLocked();
    m_exitCode.reset();
    m_error.clear();
    const pid_t pid = startProcess(argv, options, &m_error);
    if (pid <= 0)
        return false;
    m_pid = pid;
    // The pid stays ours until we reap it, so the pidfd cannot name another process.
    m_exitFd = openExitFd(pid);
    return true;
}

void PosixChildProcess::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
}

void PosixChildProcess::stopLocked()
{
    // Collects a child that has already ended, so no signal is sent to it.
    if (m_pid > 0 && !reapWithin(std::chrono::milliseconds(0))) {
        ::kill(m_pid, SIGTERM);
        if (!reapWithin(m_grace)) {
            ::kill(m_pid, SIGKILL);
            reapWithin(std::chrono::hours(1)); // SIGKILL cannot be refused
        }
    }
}

bool PosixChildProcess::reapWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Tried before the deadline is looked at, so a limit of 0 still checks once.
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD, means there is nothing left to wait for; it
        // counts as ended, with code -1.
        if (reaped == m_pid || (reaped < 0 && errno != EINTR)) {
            m_exitCode = reaped == m_pid ? exitCodeOf(status) : -1;
            m_pid = -1;
            if (m_exitFd >= 0)
                ::close(m_exitFd);
            m_exitFd = -1;
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (m_exitFd >= 0) {
            // Each poll lasts at most a minute, so the value fits an int; a longer limit just
            // takes more rounds.
            pollfd exit{m_exitFd, POLLIN, 0};
            ::poll(&exit, 1, static_cast<int>(std::min<int64_t>(left.count(), 60000)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

bool PosixChildProcess::running()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid > 0 && !reapWithin(std::chrono::milliseconds(0));
}

pid_t PosixChildProcess::pid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid;
}

void PosixChildProcess::signal(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With no child m_pid is -1, and kill(-1) would signal every process we are allowed to reach.
    if (m_pid > 0)
        ::kill(m_pid, number);
}

std::optional<int> PosixChildProcess::waitExit(std::chrono::milliseconds limit)
{
    // Held for the whole wait, so other calls that need the lock block up to `limit`.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid > 0)
        reapWithin(limit);
    return m_pid > 0 ? std::nullopt : m_exitCode;
}

} // namespace platform
