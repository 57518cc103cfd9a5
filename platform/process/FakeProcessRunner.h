#pragma once

// A ProcessRunner for tests: records what it was asked to run and start, answers runs from a
// script (or really runs them), and starts nothing.

#include "ProcessRunner.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform {

class FakeProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>& argv, const StartOptions& options = {}) override;
    bool startDetached(const std::vector<std::string>& argv, const StartOptions& options = {}) override;
    // Starts nothing: "prints" firstLine.
    DetachedStart startDetachedReadingLine(const std::vector<std::string>& argv, const StartOptions& options,
                                           std::chrono::milliseconds limit,
                                           const std::function<bool(const std::string&)>& keep) override;

    // The runs so far, each as its arguments joined by spaces.
    std::vector<std::string> commandLines() const;

    // Answers for a command line, in turn; the last one repeats. Unscripted runs succeed with
    // no output, or with runForReal really run.
    std::map<std::string, std::deque<ProcessResult>> answers;
    bool runForReal = false;
    bool startSucceeds = true;
    std::string firstLine;
    std::vector<std::vector<std::string>> ran;
    std::vector<std::vector<std::string>> started;
};

} // namespace platform
