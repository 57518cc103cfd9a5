#include "StartUpdateExeThread.h"

#include "ProcessStart.h"
#include "UpdateCore.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace update_client {
namespace {

constexpr std::size_t kMaxHandleOutput = 1024;
// The updater's quit request.
constexpr std::uint32_t kUpdaterQuitMessage = platform::kWmUser + 15;

// The first line the updater prints, read until a newline, its end of output or the limit.
std::string readFirstLine(int fd, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    char buffer[kMaxHandleOutput];
    while (text.size() < kMaxHandleOutput && text.find('\n') == std::string::npos) {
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
        const ssize_t n = ::read(fd, buffer, kMaxHandleOutput - text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The updater lives on after it stops talking to us; whoever reaps it must wait for its end
// without holding up the client.
void reapWhenEnded(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

StartUpdateExeThread::StartUpdateExeThread(std::atomic<platform::PortHandle>& updaterWindow,
                                           QString updaterProgram, QString installFolder, QObject* parent)
    : QThread(parent), m_updaterWindow(updaterWindow), m_program(std::move(updaterProgram)),
      m_installFolder(std::move(installFolder))
{
}

std::atomic<int> StartUpdateExeThread::s_running{0};

void StartUpdateExeThread::abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned = true;
}

bool StartUpdateExeThread::handOver(platform::PortHandle handle)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_abandoned) {
            m_updaterWindow.store(handle);
            return true;
        }
    }
    platform::portSend(handle, {kUpdaterQuitMessage, 0, 0, false, {}}, std::chrono::seconds(2));
    return false;
}

void StartUpdateExeThread::run()
{
    ++s_running;
    startUpdater();
    --s_running;
}

void StartUpdateExeThread::startUpdater()
{
    bool known = false;
    {
        // Once abandoned, the client's handle may be gone with the client.
        std::lock_guard<std::mutex> lock(m_mutex);
        known = !m_abandoned && m_updaterWindow.load() != 0;
    }
    if (known) {
        emit UpdateExeLauchedSucceed(true);
        return;
    }
    // An argument vector: the family name and the folder travel as they are, without quotes.
    const std::vector<std::string> argv{
        m_program.toStdString(),      "0", "0", kUpdaterVersionArgument, systemFamilyName().toStdString(),
        m_installFolder.toStdString()};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        emit UpdateExeLauchedSucceed(false);
        return;
    }
    platform::StartOptions options;
    options.output = platform::StartOptions::Output::Capture;
    options.inputFd = -1;
    options.ownSession = true;
    // Lets the updater notice our end even if we are gone before it looks at its parent.
    options.environment["TAVRIN_UPDATER_PARENT"] = std::to_string(::getpid());
    std::string error;
    const pid_t pid = platform::startProcess(argv, options, &error, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        std::fprintf(stderr, "The updater cannot be started: %s\n", error.c_str());
        emit UpdateExeLauchedSucceed(false);
        return;
    }
    const std::string output = readFirstLine(fds[0], m_handleTimeout);
    ::close(fds[0]);
    const auto handle = parseUpdaterHandle(output);
    if (!handle) {
        // An updater we cannot talk to has no use; it must not stay behind.
        ::kill(pid, SIGTERM);
        reapWhenEnded(pid);
        emit UpdateExeLauchedSucceed(false);
        return;
    }
    reapWhenEnded(pid);
    emit UpdateExeLauchedSucceed(handOver(*handle));
}

} // namespace update_client
