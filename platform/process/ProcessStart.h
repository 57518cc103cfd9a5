#pragma once

// How a child process is started: always from an argument vector (never a shell), with only the
// descriptors it is meant to have.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace platform {

struct StartOptions {
    enum class Output {
        Inherit,       // the child writes where we write
        Capture,       // standard output and error come back to the caller (ProcessRunner::run)
        ToErrorStream, // its standard output goes to our standard error, kept apart from ours
        ToFile,        // standard output and error replace outputFile (mode 0600)
    };

    std::string workingFolder; // empty: ours
    bool ownSession = false;   // a session of its own, so it outlives us and our terminal
    Output output = Output::Inherit;
    std::string outputFile;
    int inputFd = 0;                                // read as its standard input; -1 for /dev/null
    std::map<std::string, std::string> environment; // added to ours, replacing equal names
};

// Starts argv[0] (looked up in PATH when it has no slash). Every descriptor above 2 is closed
// in the child. The pid, or -1 with *error saying why.
pid_t startProcess(const std::vector<std::string>& argv, const StartOptions& options, std::string* error,
                   int outputFd = -1);

// A waitpid() status as one number: the exit code, or 128 + the signal that ended it.
int exitCodeOf(int status);

// Directory of the running executable, with a trailing slash.
std::string executableDirectory();

} // namespace platform
