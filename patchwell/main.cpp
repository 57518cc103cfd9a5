#include "CommandLine.h"
#include "Installer.h"
#include "Updater.h"
#include "UpdaterSettings.h"
#include "WorkFolder.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace patchwell {
namespace {

// How long a first stage waits, once the program that started it has gone, before it ends
// itself: the program's last requests (an install) are long handled by then.
constexpr std::chrono::seconds kOrphanGrace{10};
constexpr std::chrono::milliseconds kParentPoll{200};

void realSleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// The second stage is the installed updater run as root; what it installs comes only from
// its own private copy of the package.
int secondStage(const CommandLine& args)
{
    platform::PosixProcessRunner runner;
    return runSecondStage({args.packageFile, args.checksum, args.installFolder, kPrivateParent}, runner,
                          realSleep);
}

int run(int argc, char** argv)
{
    // The program that started us names itself: if it ended before this line, getppid() would
    // already show whoever adopted us and we would wait for it for ever.
    pid_t parent = ::getppid();
    if (const char* named = std::getenv("TAVRIN_UPDATER_PARENT")) {
        char* end = nullptr;
        const long pid = std::strtol(named, &end, 10);
        if (end != named && *end == '\0' && pid > 1)
            parent = static_cast<pid_t>(pid);
    }
    // The GUI reads our handle once and closes the pipe; later output must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    const auto args = parseCommandLine(argc, argv);
    if (!args) {
        std::puts("ParamError");
        return 1;
    }
    if (args->mode == 1)
        return secondStage(*args);

    const std::string tempFolder = privateWorkFolder();
    if (tempFolder.size() <= 3) {
        std::puts("TempPathError");
        return 1;
    }
    platform::PosixProcessRunner runner;
    Updater updater(*args, workPathsIn(tempFolder, std::time(nullptr)), readTransportSettings(), runner,
                    realSleep);

    std::thread window;
    try {
        window = std::thread([&updater] {
            std::string error;
            if (!updater.openWindow(&error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return;
            }
            std::printf("%llx\n", static_cast<unsigned long long>(updater.windowHandle()));
            std::fflush(stdout);
            updater.run();
        });
    } catch (const std::system_error&) {
        std::puts("CreateThreadError");
        return 1;
    }
    // A program that crashed or was killed never tells us to quit; without it we would wait for
    // requests for ever.
    std::atomic<bool> ended{false};
    std::thread watcher([&updater, &ended, parent] {
        std::chrono::milliseconds orphaned{0};
        while (!ended.load()) {
            realSleep(kParentPoll);
            if (::getppid() == parent)
                continue;
            orphaned += kParentPoll;
            if (orphaned >= kOrphanGrace) {
                updater.requestQuit();
                return;
            }
        }
    });
    window.join();
    ended.store(true);
    watcher.join();
    std::puts("Exit");
    return 0;
}

} // namespace
} // namespace patchwell

int main(int argc, char** argv)
{
    return patchwell::run(argc, argv);
}
