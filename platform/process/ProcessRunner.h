#pragma once

// Runs helper programs to their end or starts them to live on their own, so callers that drive
// system tools can be tested with FakeProcessRunner in its place.

#include "ProcessStart.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;
    // The exit code, 128 + the signal that ended it, or -1 when it could not be started.
    int exitCode = -1;
    // Standard output and error together, with StartOptions::Output::Capture; else why it
    // could not be started.
    std::string output;
};

struct DetachedStart {
    bool started = false;
    bool kept = false;
    // What the child printed first: up to its first newline (included), its end of output, the
    // time limit or 1024 bytes; else why it could not be started.
    std::string firstLine;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs argv to its end.
    virtual ProcessResult run(const std::vector<std::string>& argv, const StartOptions& options = {}) = 0;
    // Starts argv in a session of its own and does not wait for it. True once it runs.
    virtual bool startDetached(const std::vector<std::string>& argv, const StartOptions& options = {}) = 0;
    // Starts argv in a session of its own, its standard output and error on a pipe, and reads the
    // first line it prints within `limit`. A child whose line `keep` refuses is stopped (SIGTERM);
    // a kept one lives on and is reaped when it ends.
    virtual DetachedStart startDetachedReadingLine(const std::vector<std::string>& argv,
                                                   const StartOptions& options,
                                                   std::chrono::milliseconds limit,
                                                   const std::function<bool(const std::string&)>& keep) = 0;
};

class PosixProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>& argv, const StartOptions& options = {}) override;
    bool startDetached(const std::vector<std::string>& argv, const StartOptions& options = {}) override;
    DetachedStart startDetachedReadingLine(const std::vector<std::string>& argv, const StartOptions& options,
                                           std::chrono::milliseconds limit,
                                           const std::function<bool(const std::string&)>& keep) override;
};

} // namespace platform
