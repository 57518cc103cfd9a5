/*
 * Starts programs with posix_spawn from an argument vector. Both public methods go through one
 * helper that builds the argument array and the spawn attributes. startDetached asks it for a new
 * session and returns at once, while run waits for the child and turns its wait status into a
 * single number.
 */
#include "ProcessRunner.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string& workingFolder, bool ownSession)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // We ignore SIGPIPE; the programs we start get the usual behaviour back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | (ownSession ? POSIX_SPAWN_SETSID : 0)));
    pid_t pid = -1;
    // args[0] is taken as a path as it stands; posix_spawn does not search PATH.
    const int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

} // namespace

bool PosixProcessRunner::startDetached(const std::vector<std::string>& argv)
{
    return spawn(argv, {}, true) > 0;
}

int PosixProcessRunner::run(const std::vector<std::string>& argv, const std::string& workingFolder)
{
    const pid_t pid = spawn(argv, workingFolder, false);
    if (pid <= 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only EINTR leads to another
    // try.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
