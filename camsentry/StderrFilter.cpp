/*
 * Puts a pipe in place of standard error and has a thread cut what arrives into lines, pass them
 * through the repeat counter and write the result to the saved descriptor. The constructor starts
 * the thread only once the swap has worked. The destructor restores the descriptor first, because
 * the thread ends at end of file and joining it earlier would hang.
 */
#include "StderrFilter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace camsentry {

StderrFilter::StderrFilter(capturon::RepeatedLines::Clock clock) : m_lines(std::move(clock))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Text buffered before the swap belongs to the old target, not the pipe.
    std::fflush(stderr);
    m_original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_original < 0 || ::dup2(fds[1], STDERR_FILENO) < 0) {
        if (m_original >= 0)
            ::close(m_original);
        m_original = -1;
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);
    m_thread = std::thread(&StderrFilter::pump, this, fds[0]);
}

StderrFilter::~StderrFilter()
{
    if (m_original < 0)
        return;
    std::fflush(stderr);
    // The pipe's last writer goes: the pump reads to the end and stops.
    ::dup2(m_original, STDERR_FILENO);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_original);
}

void StderrFilter::write(const std::string& line)
{
    const std::string out = m_lines.pass(line);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t wrote = ::write(m_original, out.data() + done, out.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<size_t>(wrote);
    }
}

void StderrFilter::pump(int readFd)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(readFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t start = 0;
        // After reading "ab\ncd" this writes "ab\n" and keeps "cd" until a later read completes
        // it.
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            write(pending.substr(start, end - start + 1));
        pending.erase(0, start);
    }
    if (!pending.empty())
        write(pending);
    ::close(readFd);
}

} // namespace camsentry
