#pragma once

// Names of the channel's objects and the small POSIX shared-memory helpers behind them.

#include "FramePost.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace framepost {

struct ChannelNames {
    std::string region; // shared memory object names, each with its leading '/'
    std::string lock;
    std::string event;
    std::string lockFile; // path of the file whose flock() serialises creation

    // Shared memory names live in one place for all of a user's sessions: a program whose
    // runtime directory is not the user's usual one (a test, a cost measurement, a second
    // desktop with its own) gets names of its own from it, unless a suffix chooses them.
    static ChannelNames forUser(uid_t uid, const std::string& suffix, const std::string& runtimeDir);
    // From the effective user, TAVRIN_FRAMEPOST_NAME and the runtime directory; false (with a
    // reason) for a suffix that cannot be part of an object name or without a private directory.
    // Exported from libFramePost: the camera service names its event this way.
    LUMO_EXPORT static bool fromEnvironment(ChannelNames* names, std::string* error);
};

// An owned file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// A shared mapping of a whole object.
class Mapping {
public:
    Mapping() = default;
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { reset(); }

    // Maps `size` bytes of fd read-write; false on failure.
    bool map(int fd, size_t size);
    void reset();
    void* data() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

// Opens an existing shared memory object read-write; invalid when it does not exist.
UniqueFd openSharedObject(const std::string& name);
// Creates a new object of `size` zero bytes, mode 0600, in place of a leftover of ours; a name
// taken by anything else (another owner, not a plain object) is refused with a reason.
UniqueFd createSharedObject(const std::string& name, size_t size, std::string* error);
// True when fd is a plain object of the effective user's that grants nobody else access and
// has `size` bytes.
bool isPrivateObject(int fd, size_t size);
// True when `name` still designates the object open as fd (nobody replaced it since).
bool namesObject(const std::string& name, int fd);
// Removes `name` if it still designates the object open as fd.
void unlinkIfSame(const std::string& name, int fd);
// flock() that retries on EINTR.
bool lockFile(int fd, int operation);

std::string errnoText(const std::string& what);

} // namespace framepost
