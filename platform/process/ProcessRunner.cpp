#include "ProcessRunner.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Sets the descriptor to -1, so closing it again does nothing.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

constexpr std::size_t kMaxFirstLine = 1024;

// The first line a child prints, read until a newline, its end of output or the limit.
std::string readFirstLine(int fd, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    char buffer[kMaxFirstLine];
    while (text.size() < kMaxFirstLine && text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, kMaxFirstLine - text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// A child that lives on after it stops talking to us; whoever reaps it must wait for its end
// without holding up the caller.
void reapWhenEnded(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

ProcessResult PosixProcessRunner::run(const std::vector<std::string>& argv, const StartOptions& options)
{
    ProcessResult result;
    const bool capture = options.output == StartOptions::Output::Capture;
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile.
    if (capture && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.output = "cannot make a pipe for " + (argv.empty() ? std::string() : argv[0]);
        return result;
    }
    std::string error;
    const pid_t pid = startProcess(argv, options, &error, pipeFds[1]);
    // Our copy of the write end has to go before reading, or read() would never report the end.
    closeFd(pipeFds[1]);
    if (pid <= 0) {
        closeFd(pipeFds[0]);
        result.output = error;
        return result;
    }
    result.started = true;
    if (capture) {
        char buffer[4096];
        // Reads to the end before waiting; a child that fills the pipe would otherwise block and
        // never exit.
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<size_t>(n));
        }
        closeFd(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // The result then has started true and exitCode still -1.
        if (errno != EINTR)
            return result;
    }
    result.exitCode = exitCodeOf(status);
    return result;
}

bool PosixProcessRunner::startDetached(const std::vector<std::string>& argv, const StartOptions& options)
{
    StartOptions detached = options;
    // Set on a copy, whatever the caller asked for.
    detached.ownSession = true;
    std::string error;
    return startProcess(argv, detached, &error) > 0;
}

DetachedStart
PosixProcessRunner::startDetachedReadingLine(const std::vector<std::string>& argv,
                                             const StartOptions& options, std::chrono::milliseconds limit,
                                             const std::function<bool(const std::string&)>& keep)
{
    DetachedStart result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.firstLine = "cannot make a pipe for " + (argv.empty() ? std::string() : argv[0]);
        return result;
    }
    StartOptions detached = options;
    detached.ownSession = true;
    detached.output = StartOptions::Output::Capture;
    const pid_t pid = startProcess(argv, detached, &result.firstLine, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return result;
    }
    result.started = true;
    result.firstLine = readFirstLine(fds[0], limit);
    ::close(fds[0]);
    result.kept = keep(result.firstLine);
    if (!result.kept)
        ::kill(pid, SIGTERM);
    reapWhenEnded(pid);
    return result;
}

} // namespace platform
