/*
 * Runs the service until it is told to stop. run() serves the greeting pipe on the calling thread
 * while a second thread runs the control loop; a signal, or that loop ending with true, reaches
 * the server as one byte in m_stopPipe. Once serve() returns, the running flag goes down, the
 * clock is woken and the thread is joined, in that order.
 */
#include "ServiceHost.h"

#include "CaptureLoop.h"
#include "CommandLine.h"
#include "ControlThread.h"
#include "PipeServer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace camsentry {

namespace {

constexpr char kSignalStop = 's';
constexpr char kQuietStop = 'q';

std::atomic<int> g_stopWriteFd{-1};

// Keeps to an atomic load and write(), both allowed in a signal handler, and puts errno back for
// the code it interrupted.
void onStopSignal(int)
{
    const int savedErrno = errno;
    const int fd = g_stopWriteFd.load();
    if (fd >= 0) {
        const char byte = kSignalStop;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void writeStopByte(int fd, char byte)
{
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

ServiceHost::ServiceHost(ServiceParts parts) : m_parts(parts) {}

ServiceHost::~ServiceHost()
{
    // A signal that arrives from here on finds -1 and writes nothing, so it can't hit a reused
    // descriptor number.
    g_stopWriteFd.store(-1);
    for (int fd : m_stopPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int ServiceHost::run(const std::string& pipeName)
{
    Console& console = m_parts.console;
    // Non-blocking, so a full pipe can't hold up the signal handler, and the read after serve()
    // returns at once when no byte came.
    if (::pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        console.err("Unable to create the stop event\n");
        return 1;
    }
    g_stopWriteFd.store(m_stopPipe[1]);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string path;
    std::string error;
    PipeServer server(console);
    if (!pipeSocketPath(pipeName.empty() ? kDefaultPipeName : pipeName, &path, &error) ||
        !server.listen(path, &error)) {
        console.err("Unable to create named pipe: " + error + "\n");
        return 1;
    }

    std::atomic<bool> running{true};
    CaptureLoop capture(m_parts.library, m_parts.clock, console);
    ControlThread control(m_parts.channel, m_parts.library, capture, m_parts.clock, console, running);
    const int stopWriteFd = m_stopPipe[1];
    std::thread controlThread([&control, stopWriteFd] {
        // Only a true result asks the server to stop; on false the thread just ends.
        if (control.run()) {
            writeStopByte(stopWriteFd, kQuietStop);
        }
    });

    const bool served = server.serve(m_stopPipe[0]);
    char byte = 0;
    if (::read(m_stopPipe[0], &byte, 1) == 1 && byte == kSignalStop) {
        console.out("Stopping " + std::string(kServiceName) + ".\n");
    }
    running.store(false);
    m_parts.clock.wakeAll();
    controlThread.join();
    server.close();
    return served ? 0 : 1;
}

} // namespace camsentry
