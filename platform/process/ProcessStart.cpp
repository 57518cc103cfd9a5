/*
 * The common way to start a program: startProcess() turns StartOptions into posix_spawn file
 * actions and attributes, merges the environment and returns the child's pid, or -1 with a reason
 * in `error`. The caller has to wait for that pid and can turn the status into a code with
 * exitCodeOf(). The strings behind the argument and environment pointers live in locals until the
 * spawn call has returned.
 */
#include "ProcessStart.h"

#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Releases the spawn attributes however we leave.
struct SpawnSetup {
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same actions and attributes twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // The name ends at the first '=', so "A=b=c" has the name "A". An entry without '=' counts
        // as a name in full.
        const std::string name(*entry, equals ? static_cast<size_t>(equals - *entry) : std::strlen(*entry));
        // An inherited entry that `extra` sets again is left out, so the child does not find two
        // values for one name.
        if (extra.find(name) == extra.end())
            entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : extra)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(&text[0]);
    result.push_back(nullptr);
    return result;
}

} // namespace

pid_t startProcess(const std::vector<std::string>& argv, const StartOptions& options, std::string* error,
                   int outputFd)
{
    if (argv.empty() || argv[0].empty()) {
        *error = "nothing to start";
        return -1;
    }
    SpawnSetup setup;
    // The child carries these actions out in the order they are added. The duplicates of inputFd
    // and outputFd must therefore come before everything above standard error is closed.
    posix_spawn_file_actions_t* actions = &setup.actions;

    // With no input given the child reads /dev/null and gets an end of file at once, instead of
    // sharing our standard input.
    if (options.inputFd < 0)
        posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else if (options.inputFd != STDIN_FILENO)
        posix_spawn_file_actions_adddup2(actions, options.inputFd, STDIN_FILENO);

    switch (options.output) {
    case StartOptions::Output::Inherit:
        break;
    case StartOptions::Output::Capture:
        if (outputFd < 0) {
            *error = "no descriptor to capture output into";
            return -1;
        }
        posix_spawn_file_actions_adddup2(actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions, outputFd, STDERR_FILENO);
        break;
    case StartOptions::Output::ToErrorStream:
        posix_spawn_file_actions_adddup2(actions, STDERR_FILENO, STDOUT_FILENO);
        break;
    case StartOptions::Output::ToFile:
        // Opened before the change of folder below, so a relative outputFile is taken from our
        // working folder, not the child's. An existing file is emptied.
        posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A duplicate shares the file offset, so the two streams do not overwrite each other.
        posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO);
        break;
    }
    // Whatever else we hold open (pipes, sockets, shared memory, other children's ends) is not
    // the child's business, whether or not it was opened close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
    // Happens before the exec, so a program given by a relative path with a slash is looked up
    // from this folder.
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(actions, options.workingFolder.c_str());

    // We may ignore SIGPIPE or block signals on this thread; the child starts with the defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigmask(&setup.attributes, &noneBlocked);
    // The signal sets above take effect only with these flags.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&setup.attributes, flags);

    // posix_spawnp wants pointers to non-const text, so it gets pointers into a copy.
    std::vector<std::string> args = argv;
    std::vector<std::string> envTexts = mergedEnvironment(options.environment);
    const std::vector<char*> argPointers = pointers(args);
    const std::vector<char*> envPointers = pointers(envTexts);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argPointers[0], actions, &setup.attributes, argPointers.data(),
                                  envPointers.data());
    // The error number is the return value here, not errno.
    if (rc != 0) {
        *error = "cannot run " + argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

int exitCodeOf(int status)
{
    // An exit with 3 gives 3, an end by signal 9 gives 137, and any other status gives -1.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::string executableDirectory()
{
    char path[PATH_MAX];
    // readlink() adds no terminating zero, so the text is built from the length it returns.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "./";
    const std::string full(path, static_cast<size_t>(n));
    // Keeps the last slash: "/opt/app/bin/tool" gives "/opt/app/bin/", ready for a file name to be
    // added.
    return full.substr(0, full.rfind('/') + 1);
}

} // namespace platform
