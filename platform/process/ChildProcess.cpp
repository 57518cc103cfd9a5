#include "ChildProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    kill();

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pid = pid;
    return true;
}

void ChildProcess::kill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

bool ChildProcess::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid <= 0)
        return false;
    if (waitpid(m_pid, nullptr, WNOHANG) == 0)
        return true;
    m_pid = -1; // exited and now reaped
    return false;
}

pid_t ChildProcess::pid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid;
}

std::string executableDirectory()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "./";
    const std::string full(path, static_cast<size_t>(n));
    return full.substr(0, full.rfind('/') + 1);
}
