#pragma once

// A helper program we start and own until we stop it: the stand-in for a hidden process start
// plus process termination. Stopping asks first (SIGTERM) so the program can remove what it
// made, and only forces it (SIGKILL) when it does not end in time.

#include "ProcessStart.h"

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Starts argv (stopping a child started before); false when it could not be started.
    virtual bool start(const std::vector<std::string>& argv, const StartOptions& options = {}) = 0;
    // Ends the child (if any) and reaps it. Safe to call from another thread.
    virtual void stop() = 0;
    // False once the child has ended (it is reaped then).
    virtual bool running() = 0;
};

class PosixChildProcess : public ChildProcess {
public:
    static constexpr std::chrono::milliseconds kDefaultGrace{2000};

    // `grace` is how long a child may take to end after SIGTERM.
    explicit PosixChildProcess(std::chrono::milliseconds grace = kDefaultGrace);
    ~PosixChildProcess() override;
    PosixChildProcess(const PosixChildProcess&) = delete;
    PosixChildProcess& operator=(const PosixChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const StartOptions& options = {}) override;
    void stop() override;
    bool running() override;

    // -1 when no child runs.
    pid_t pid() const;
    // Sends `number` to the running child.
    void signal(int number);
    // Waits at most `limit` for the child to end: its exit code (128 + signal when killed), or
    // nothing while it still runs. The code stays available until the next start.
    std::optional<int> waitExit(std::chrono::milliseconds limit);
    // Why the last start failed.
    const std::string& error() const { return m_error; }

private:
    // Both need m_mutex held.
    bool reapWithin(std::chrono::milliseconds limit);
    void stopLocked();

    const std::chrono::milliseconds m_grace;
    // The starting thread and a stopping thread may meet here.
    mutable std::mutex m_mutex;
    pid_t m_pid = -1;
    int m_exitFd = -1; // pidfd of the child: readable once it has ended
    std::optional<int> m_exitCode;
    std::string m_error;
};

} // namespace platform
