// lumoctl: speaks for the hot-key utility. It takes the utility's port name for as long as it
// runs, posts one command to TavrinLumo and prints the answer the app posts back to that name.

#include "LumoctlArguments.h"
#include "MessagePort.h"
#include "QuikoraMessages.h"
#include "RuntimeDir.h"
#include "WindowNames.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tools::lumoctl {
namespace {

using Clock = std::chrono::steady_clock;
using namespace shell::quikora;

// The handler and the wait loops share this flag. The type is one the standard lets a signal
// handler write, and volatile makes each loop read it afresh.
volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int)
{
    g_interrupted = 1;
}

// Without SA_RESTART a waiting poll() returns at once, so the name is withdrawn before we go.
void catchSignals()
{
    // Zero initialisation leaves sa_flags at 0, so SA_RESTART is not set.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int fail(int code, const std::string& message)
{
    std::cerr << "lumoctl: " << message << "\n";
    return code;
}

// The app answers whoever holds the utility's name, so one lumoctl at a time may hold it.
// The lock file goes with its last holder; a newcomer that locked a file already removed tries again.
class RunLock {
public:
    // Busy means the deadline passed while another process held the lock; Failed comes with a text
    // in take()'s error argument, the other results without one.
    enum class Result { Taken, Busy, Failed, Interrupted };

    ~RunLock()
    {
        // Only the holder removes the file, and it does so before closing: the lock still stands
        // at that moment, so the path cannot yet belong to a successor.
        if (m_fd >= 0) {
            ::unlink(m_path.c_str());
            ::close(m_fd);
        }
    }

    // Tries at least once, even when the deadline has already passed, since the clock is read only
    // after a failed attempt. On Taken the descriptor stays open in m_fd, and the lock lasts as
    // long as it does.
    Result take(Clock::time_point deadline, std::string& error)
    {
        std::string reason;
        const std::string directory = platform::runtimeDirectory(&reason);
        if (directory.empty()) {
            error = "no runtime directory: " + reason;
            return Result::Failed;
        }
        m_path = directory + "/lumoctl.lock";
        bool told = false;
        for (;;) {
            // O_CLOEXEC matters because a flock belongs to the open file: a descriptor inherited
            // across exec would keep the lock alive. O_NOFOLLOW makes the open fail if the path is
            // a symbolic link.
            const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                error = "cannot open " + m_path + ": " + std::strerror(errno);
                return Result::Failed;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat named {};
                // Suppose we open inode 10, its holder unlinks it and exits, and a third process
                // creates inode 11 at the same path. Our lock on 10 would then exclude nobody.
                // Comparing device and inode of the descriptor with those of the path exposes
                // this, and the loop opens the new file.
                if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    m_fd = fd;
                    return Result::Taken;
                }
                ::close(fd);
                continue;
            }
            // Kept before close(), which may overwrite errno. EWOULDBLOCK is the ordinary case of
            // another holder; other errors end the attempt.
            const int lockError = errno;
            ::close(fd);
            if (lockError != EWOULDBLOCK) {
                error = "cannot lock " + m_path + ": " + std::strerror(lockError);
                return Result::Failed;
            }
            if (g_interrupted)
                return Result::Interrupted;
            if (Clock::now() >= deadline)
                return Result::Busy;
            // The notice appears once, not on every 50 ms round.
            if (!told) {
                std::cerr << "lumoctl: waiting for another lumoctl to finish\n";
                told = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Holds the utility's name for the port until the end of the scope.
class NameHold {
public:
    explicit NameHold(platform::PortHandle handle) : m_handle(handle) {}
    ~NameHold() { platform::withdrawWindowName(kUtilityName, m_handle); }
    // A copy would withdraw the same name a second time when it is destroyed.
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;

private:
    platform::PortHandle m_handle;
};

// What is left until the deadline, at least a moment so a last try is still made.
std::chrono::milliseconds timeLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

int printAnswer(const platform::PortMessage& answer)
{
    // Tested first because wParam means something else here: in a status message it carries the
    // status to describe, in other answers a result code.
    if (answer.message == kMsgStatus) {
        std::cout << describeStatus(answer.wParam);
        return kExitDone;
    }
    if (answer.wParam == kResultDone) {
        std::cout << "done\n";
        return kExitDone;
    }
    if (answer.wParam == kResultCameraRefused)
        return fail(kExitRefused, "refused: the camera is not allowed");
    return fail(kExitFailed, "unexpected answer " + std::to_string(answer.wParam));
}

int run(const Request& request)
{
    const auto timeout = std::chrono::seconds(request.timeoutSeconds);
    const char* const notRunning = "TavrinLumo is not running";
    if (platform::findWindow(kAppName, timeout) == 0)
        return fail(kExitNotRunning, notRunning);

    std::vector<platform::PortMessage> inbox;
    platform::MessagePortServer port([&inbox](const platform::PortMessage& message) {
        inbox.push_back(message);
        return 0;
    });
    std::string error;
    if (!port.open(&error))
        return fail(kExitFailed, "cannot open a message port: " + error);

    RunLock lock;
    switch (lock.take(Clock::now() + timeout, error)) {
    case RunLock::Result::Taken:
        break;
    case RunLock::Result::Busy:
        return fail(kExitFailed, "another lumoctl is still waiting for TavrinLumo");
    case RunLock::Result::Failed:
        return fail(kExitFailed, error);
    case RunLock::Result::Interrupted:
        return kExitInterrupted;
    }
    // Only another program can hold the name now; give it a moment to let go.
    const auto nameDeadline = Clock::now() + timeout;
    while (platform::findWindow(kUtilityName, timeLeft(nameDeadline)) != 0) {
        if (g_interrupted)
            return kExitInterrupted;
        if (Clock::now() >= nameDeadline)
            return fail(kExitFailed, std::string("another program holds the name ") + kUtilityName);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!platform::publishWindowName(kUtilityName, port.handle(), &error))
        return fail(kExitFailed, error);
    NameHold hold(port.handle());

    // The app drops clients when many connect at once, so a post that did not get through is
    // tried again while the app is there and time is left.
    const auto postDeadline = Clock::now() + timeout;
    const auto post = [&postDeadline](std::uint32_t message, std::uint64_t wParam) {
        for (;;) {
            const platform::PortHandle app = platform::findWindow(kAppName, timeLeft(postDeadline));
            if (app == 0)
                return false;
            if (platform::portPost(app, {message, wParam, static_cast<std::int64_t>(wParam), false, {}},
                                   timeLeft(postDeadline)))
                return true;
            if (g_interrupted || Clock::now() >= postDeadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    if (!post(request.message, request.wParam))
        return fail(kExitNotRunning, notRunning);
    // The app handles its messages in order: this answer comes once the command is done.
    if (request.followWithStatus && !post(kMsgStatusRequest, 0))
        return fail(kExitNotRunning, notRunning);

    const auto deadline = Clock::now() + timeout;
    for (;;) {
        for (const platform::PortMessage& message : inbox) {
            if (message.message == request.reply)
                return printAnswer(message);
        }
        inbox.clear();
        if (g_interrupted)
            return kExitInterrupted;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return fail(kExitNoReply,
                        "no answer from TavrinLumo within " + std::to_string(request.timeoutSeconds) + " s");
        pollfd fds[2] = {{port.listenFd(), POLLIN, 0}, {port.wakeFd(), POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count()) + 1) > 0)
            port.handleReady();
    }
}

} // namespace
} // namespace tools::lumoctl

int main(int argc, char** argv)
{
    using namespace tools::lumoctl;
    const Request request = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (request.action) {
    case Request::Action::Help:
        std::cout << kUsage;
        return kExitDone;
    case Request::Action::Invalid:
        std::cerr << "lumoctl: " << request.error << "\nTry 'lumoctl --help'.\n";
        return kExitUsage;
    case Request::Action::Send:
        break;
    }
    // Installed only for sending; help and usage errors end under the default signal handling.
    catchSignals();
    return run(request);
}
