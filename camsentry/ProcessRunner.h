#pragma once

// Runs a helper program and collects what it says, so callers that drive system tools can be
// tested with a fake in its place.

#include <string>
#include <vector>

namespace camsentry {

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    // Standard output and standard error together.
    std::string output;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // argv[0] is looked up in PATH; no shell is involved.
    virtual ProcessResult run(const std::vector<std::string>& argv) = 0;
};

class PosixProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>& argv) override;
};

} // namespace camsentry
