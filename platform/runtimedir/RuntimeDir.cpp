/*
 * Picks the runtime directory in two steps: the XDG candidate is returned as it is when it passes
 * the privacy check, otherwise a per-user fallback is created or reused. The fallback is opened
 * first and checked through that descriptor, so the check looks at the very directory that was
 * opened. Failure is an empty string, with the reason in *error when the caller gave one.
 */
#include "RuntimeDir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Mode 0700 passes (0700 & 077 is 0); 0755 leaves 055 and fails.
bool isPrivate(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return {};
}

} // namespace

std::string runtimeDirectory(std::string* error)
{
    return runtimeDirectory(std::getenv("XDG_RUNTIME_DIR"), "/tmp", error);
}

std::string runtimeDirectory(const char* xdgRuntimeDir, const std::string& fallbackParent, std::string* error)
{
    struct stat st {};
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/' && ::stat(xdgRuntimeDir, &st) == 0 && isPrivate(st))
        return xdgRuntimeDir;

    const std::string directory = fallbackParent + "/tavrinlumo-" + std::to_string(::geteuid());
    const bool created = ::mkdir(directory.c_str(), 0700) == 0;
    // An existing entry is no error yet: the open and the check below decide about it.
    if (!created && errno != EEXIST)
        return fail(error, "cannot create " + directory + ": " + std::strerror(errno));
    // In a shared directory someone else may have made it first, or put a link there.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(error, "cannot open " + directory + ": " + std::strerror(errno));
    // A narrow umask must not leave our own fresh directory unusable.
    if (created)
        ::fchmod(fd, 0700);
    const bool safe = ::fstat(fd, &st) == 0 && isPrivate(st);
    ::close(fd);
    if (!safe)
        return fail(error, directory + " is not a private directory of this user");
    return directory;
}

} // namespace platform
