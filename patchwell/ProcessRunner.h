#pragma once

#include <string>
#include <vector>

// Starts other programs from an argument vector; never through a shell.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts a program in a session of its own, so it outlives us. True once it runs.
    virtual bool startDetached(const std::vector<std::string>& argv) = 0;
    // Runs a program to its end in workingFolder; its exit code, 128 + signal when killed,
    // or -1 when it cannot be started.
    virtual int run(const std::vector<std::string>& argv, const std::string& workingFolder) = 0;
};

class PosixProcessRunner : public ProcessRunner {
public:
    bool startDetached(const std::vector<std::string>& argv) override;
    int run(const std::vector<std::string>& argv, const std::string& workingFolder) override;
};
