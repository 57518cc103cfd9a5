#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

// Starts a helper program without a window and ends it on request: the stand-in for a hidden
// shell start plus process termination. Its standard output goes to our standard error, so it
// never mixes with what this program prints.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with `arguments`; false when it could not be started.
    virtual bool start(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Kills the started process (if any) and reaps it. Safe to call from another thread.
    virtual void kill() = 0;
    virtual bool running() const = 0;
};

class ChildProcess : public ProcessLauncher {
public:
    ChildProcess() = default;
    ~ChildProcess() override;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::string& program, const std::vector<std::string>& arguments) override;
    void kill() override;
    bool running() const override;
    pid_t pid() const;

private:
    // The starting thread and a stopping thread may meet here.
    mutable std::mutex m_mutex;
    mutable pid_t m_pid = -1;
};

// Directory of the running executable, with a trailing slash.
std::string executableDirectory();
