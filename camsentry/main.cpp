// CamSentry: the camera service the GUI starts with "-debug"; it can also be installed as a
// systemd user service.

#include "CommandLine.h"
#include "ProcessRunner.h"
#include "ServiceHost.h"
#include "ServiceInstaller.h"
#include "StderrFilter.h"
#include "SystemPorts.h"

#include <opencv2/core/utility.hpp>
#include <sys/prctl.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

using namespace camsentry;

namespace {

std::string programPath(std::string* error)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        *error = ServiceInstaller::errorText(std::strerror(errno), errno);
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

int runBody(const CommandLine& line, StdConsole& console)
{
    // One frame a second needs no thread pool: OpenCV's workers would spin after every
    // conversion and decode, costing more than the work.
    cv::setNumThreads(1);
    const StderrFilter decoderLines(capturon::RepeatedLines::steadyMs);
    SystemClock clock;
    FramePostChannel channel;
    CapturonLibrary library;
    ServiceHost host({channel, library, clock, console});
    return host.run(line.pipeName);
}

} // namespace

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    StdConsole console;

    switch (line.mode) {
    case CommandLine::Mode::Install:
    case CommandLine::Mode::Remove: {
        platform::PosixProcessRunner runner;
        ServiceInstaller installer(runner, console, ServiceInstaller::userUnitDirectory(), [](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
        if (line.mode == CommandLine::Mode::Remove) {
            return installer.remove() ? 0 : 1;
        }
        std::string error;
        const std::string path = programPath(&error);
        return installer.install(path, error) ? 0 : 1;
    }
    case CommandLine::Mode::Debug: {
        // The GUI that started us owns the camera session: end with it.
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            return 0;
        }
        console.out("Debugging " + std::string(kServiceName) + ".\n");
        return runBody(line, console);
    }
    case CommandLine::Mode::Service:
        console.out(usageText());
        // Only the service manager starts us as a service; it marks the processes it starts.
        if (std::getenv("INVOCATION_ID") == nullptr) {
            console.err(
                "Not started by the service manager: run with -debug, or -install it as a user service.\n");
            return 1;
        }
        return runBody(line, console);
    }
    return 1;
}
