/*
 * Links names to port handles through files of hex text. Publishing, withdrawing and finding all
 * derive the path with namePath(), so they agree on the file for a name. Finding also connects to
 * the port, because the file can outlive the process that wrote it. Handle 0 means no port
 * throughout.
 */
#include "WindowNames.h"

#include "RuntimeDir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Names are hex-encoded so any title maps to a safe file name.
std::string namePath(const std::string& name)
{
    if (name.empty() || name.size() > kMaxWindowNameLength)
        return {};
    const std::string directory = runtimeDirectory();
    if (directory.empty())
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string path = directory + "/lumo-window-";
    // "Hi" becomes 4869. The unsigned type matters: bytes above 0x7f could otherwise be negative
    // and index outside kHex.
    for (unsigned char c : name) {
        path += kHex[c >> 4];
        path += kHex[c & 0xf];
    }
    return path;
}

PortHandle readHandle(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[32] = {};
    // One byte stays zero so that sscanf() gets a terminated string.
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    unsigned long long value = 0;
    if (std::sscanf(text, "%llx", &value) != 1)
        return 0;
    return static_cast<PortHandle>(value);
}

// Connects and closes without sending anything, so the handler is not called. A listening socket
// is enough, even if its loop is not running.
bool answers(PortHandle handle)
{
    const std::string path = portPath(handle);
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool publishWindowName(const std::string& name, PortHandle handle, std::string* error)
{
    const std::string path = namePath(name);
    if (path.empty() || handle == 0) {
        if (error)
            *error = "no runtime directory, or the name is empty or too long";
        return false;
    }
    // Written aside and renamed so a reader never sees half a handle.
    const std::string temporary = path + ".new";
    // O_TRUNC clears what an interrupted earlier attempt may have left, and O_NOFOLLOW refuses a
    // symbolic link at this path.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = std::string("cannot write the name: ") + std::strerror(errno);
        return false;
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%" PRIx64 "\n", static_cast<std::uint64_t>(handle));
    const bool written = ::write(fd, text, length) == length;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        if (error)
            *error = std::string("cannot publish the name: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void withdrawWindowName(const std::string& name, PortHandle handle)
{
    const std::string path = namePath(name);
    // If another port has taken the name since, the handles differ and its file stays.
    if (!path.empty() && handle != 0 && readHandle(path) == handle)
        ::unlink(path.c_str());
}

PortHandle findWindow(const std::string& name)
{
    const std::string path = namePath(name);
    if (path.empty())
        return 0;
    const PortHandle handle = readHandle(path);
    // A file whose port is gone is left in place; the next publish replaces it.
    return handle != 0 && answers(handle) ? handle : 0;
}

} // namespace platform
