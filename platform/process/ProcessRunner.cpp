/*
 * Runs a program to its end, with its output collected on request, or starts it in its own session
 * and returns. Both go through startProcess(); run() adds the pipe and the wait.
 */
#include "ProcessRunner.h"

#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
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

} // namespace platform
