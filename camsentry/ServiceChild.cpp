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
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace camsentry {

TempDirectory::TempDirectory()
{
    char pattern[] = "/tmp/camsentry-run-XXXXXX";
    m_path = ::mkdtemp(pattern);
}

TempDirectory::~TempDirectory()
{
    std::system(("rm -rf '" + m_path + "'").c_str());
}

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
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        merged[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        merged[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : envText) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (inputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    }
    if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ServiceChild::~ServiceChild()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void ServiceChild::signal(int number)
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, number);
    }
}

namespace {

// True once the process has ended and been reaped within `timeout`.
bool reap(pid_t pid, std::chrono::milliseconds timeout, int* status)
{
    return waitUntil([&] { return ::waitpid(pid, status, WNOHANG) == pid; }, timeout);
}

std::optional<int> exitCode(int status)
{
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

} // namespace

std::optional<int> ServiceChild::waitExit(std::chrono::milliseconds timeout)
{
    int status = 0;
    if (m_pid <= 0 || m_reaped || !reap(m_pid, timeout, &status)) {
        return std::nullopt;
    }
    m_reaped = true;
    return exitCode(status);
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    return reap(pid, timeout, &status) ? exitCode(status) : std::nullopt;
}

std::string ServiceChild::output() const
{
    std::ifstream in(m_outputPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {

std::vector<std::string> sharedObjectsWith(const std::string& part)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(dir)) {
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
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

} // namespace camsentry
