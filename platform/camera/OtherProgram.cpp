/*
 * Forks a child process that holds a file open until the parent closes its end of a pipe, and
 * counts this process's own descriptors on a file.
 */
#include "OtherProgram.h"

#include <sys/wait.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform::test {

OtherProgram::OtherProgram(const std::string& path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    m_pid = ::fork();
    // The child drops its copy of the write end first, or its read would never see the pipe close.
    if (m_pid == 0) {
        ::close(fds[1]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        char byte;
        (void)::read(fds[0], &byte, 1); // until the test closes its end
        if (fd >= 0)
            ::close(fd);
        ::_exit(0);
    }
    ::close(fds[0]);
    m_release = fds[1];
}

OtherProgram::~OtherProgram()
{
    leave();
}

void OtherProgram::leave()
{
    // Ends the child's read, so it must precede waitpid, which would otherwise block.
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

int ownDescriptorsOn(const std::string& path)
{
    namespace fs = std::filesystem;
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == path)
            ++count;
    }
    return count;
}

} // namespace platform::test
