#pragma once

// A CamSentry process a test starts for itself, on a frame channel and runtime directory of
// its own. It is stopped when the object goes, so nothing outlives the test.

#include "ChildProcess.h"
#include "TestSupport.h"

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace camsentry {

using TempDirectory = platform::test::TempDir;
using platform::test::waitUntil;

// Points this process's frame channel and runtime directory at private ones. Call it before
// the first frame channel call: the library picks its names then.
void usePrivateChannel(const std::string& runtimeDirectory);

class ServiceChild {
public:
    // Starts `program` (build/app/CamSentry unless said otherwise) with `arguments` and extra
    // environment; its output goes to `outputPath`, its input comes from `inputFd` if given.
    ServiceChild(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& outputPath,
                 const std::string& program = camSentryPath(), int inputFd = -1);

    static std::string camSentryPath() { return std::string(LUMO_APP_DIR) + "/CamSentry"; }

    bool started() const { return m_started; }
    pid_t pid() const { return m_process.pid(); }
    void signal(int number) { m_process.signal(number); }
    // The exit code (128 + signal when killed), or nothing when it still runs after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) { return m_process.waitExit(timeout); }
    std::string output() const;

private:
    platform::PosixChildProcess m_process;
    bool m_started = false;
    std::string m_outputPath;
};

// Waits for a child, or an orphan this process has adopted as sub-reaper; its exit code, or
// nothing when it still runs after `timeout` or died by a signal.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

// True when a shared memory object whose name holds `part` exists.
bool sharedObjectExists(const std::string& part);

// Unlinks every shared memory object whose name holds `part`.
void removeSharedObjects(const std::string& part);

// The 180-byte answer of the greeting socket at `path` to `message`; empty when none came.
std::string greet(const std::string& path, const std::string& message);

} // namespace camsentry
