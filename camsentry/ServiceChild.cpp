/*
 * Helpers for tests that run the service as a real process: they start it with its output going to
 * a file, wait for its end, look up and remove shared memory objects, and exchange one greeting
 * over a socket. Waiting is done by polling against a timeout, so a stuck child makes a test fail
 * rather than hang.
 */
#include "ServiceChild.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace camsentry {

// Changes the environment of the whole test process, replacing earlier values. The process id in
// the name keeps test runs going on at the same time apart.
void usePrivateChannel(const std::string& runtimeDirectory)
{
    ::setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 1);
    ::setenv("TAVRIN_FRAMEPOST_NAME", ("camsentry-test-" + std::to_string(::getpid())).c_str(), 1);
}

ServiceChild::ServiceChild(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& outputPath, const std::string& program, int inputFd)
    : m_outputPath(outputPath)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::StartOptions options;
    options.environment = environment;
    options.output = platform::StartOptions::Output::ToFile;
    options.outputFile = outputPath;
    // A negative descriptor means that the child shares the test's own standard input.
    options.inputFd = inputFd >= 0 ? inputFd : STDIN_FILENO;
    m_started = m_process.start(argv, options);
}

namespace {

// True once the process has ended and been reaped within `timeout`.
bool reap(pid_t pid, std::chrono::milliseconds timeout, int* status)
{
    // With WNOHANG, waitpid returns 0 while the child still runs, so the condition holds only once
    // it has been reaped. After a timeout the child is still there to be waited for.
    return waitUntil([&] { return ::waitpid(pid, status, WNOHANG) == pid; }, timeout);
}

std::optional<int> exitCode(int status)
{
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

} // namespace

// Empty both when the time runs out and when a signal ended the process; the caller cannot tell
// the two apart.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    return reap(pid, timeout, &status) ? exitCode(status) : std::nullopt;
}

// Reads the file anew on each call, so a later call can return more. A file that cannot be opened
// gives an empty string.
std::string ServiceChild::output() const
{
    std::ifstream in(m_outputPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

std::vector<std::string> sharedObjectsWith(const std::string& part)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(dir)) {
            // Matches anywhere in the name. An empty part would match every entry, so removal
            // needs a distinctive one.
            if (std::strstr(entry->d_name, part.c_str())) {
                names.push_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

} // namespace

bool sharedObjectExists(const std::string& part)
{
    return !sharedObjectsWith(part).empty();
}

void removeSharedObjects(const std::string& part)
{
    // Works on a finished list, so nothing is unlinked while the directory is being read. The
    // entries lack the leading slash that shm_unlink expects.
    for (const std::string& name : sharedObjectsWith(part)) {
        ::shm_unlink(("/" + name).c_str());
    }
}

std::string greet(const std::string& path, const std::string& message)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char buffer[512];
        ssize_t n;
        // Collects pieces until the server hangs up, since one recv may bring only part of the
        // reply. An error or five silent seconds also end the loop, keeping what has arrived.
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

} // namespace camsentry
