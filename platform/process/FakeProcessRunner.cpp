#include "FakeProcessRunner.h"

namespace platform {

namespace {

// {"ls", "-l"} becomes "ls -l", the form the keys of `answers` must have.
std::string joined(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + arg;
    return line;
}

} // namespace

ProcessResult FakeProcessRunner::run(const std::vector<std::string>& argv, const StartOptions& options)
{
    ran.push_back(argv);
    const auto scripted = answers.find(joined(argv));
    // An empty queue counts as unscripted, so front() below has an element.
    if (scripted == answers.end() || scripted->second.empty()) {
        if (runForReal)
            return PosixProcessRunner().run(argv, options);
        return {true, 0, ""};
    }
    ProcessResult result = scripted->second.front();
    // The last answer stays: with A and B queued, three runs give A, B, B.
    if (scripted->second.size() > 1)
        scripted->second.pop_front();
    return result;
}

bool FakeProcessRunner::startDetached(const std::vector<std::string>& argv, const StartOptions&)
{
    started.push_back(argv);
    return startSucceeds;
}

DetachedStart FakeProcessRunner::startDetachedReadingLine(const std::vector<std::string>& argv,
                                                          const StartOptions&, std::chrono::milliseconds,
                                                          const std::function<bool(const std::string&)>& keep)
{
    started.push_back(argv);
    if (!startSucceeds)
        return {false, false, "not started"};
    return {true, keep(firstLine), firstLine};
}

std::vector<std::string> FakeProcessRunner::commandLines() const
{
    std::vector<std::string> lines;
    for (const auto& argv : ran)
        lines.push_back(joined(argv));
    return lines;
}

} // namespace platform
