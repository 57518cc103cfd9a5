/*
 * Starts a program with both output streams on one pipe and its input on /dev/null, reads until
 * the pipe ends, then reaps it. A failure before the start leaves started false and exitCode at
 * -1.
 */
#include "ProcessRunner.h"

#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace camsentry {

ProcessResult PosixProcessRunner::run(const std::vector<std::string>& argv)
{
    ProcessResult result;
    if (argv.empty()) {
        return result;
    }
    int fds[2];
    // Close-on-exec keeps the original descriptors out of the child; the copies made by dup2 stay
    // open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end is closed next; while it stayed open, the read loop could never see
    // end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        result.output = "cannot run " + argv[0];
        return result;
    }
    result.started = true;
    char buffer[4096];
    // Reading comes before waiting, since a child blocked on a full pipe would never exit.
    while (true) {
        const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by signal 9 gives 137, as a shell reports it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace camsentry
