/*
 * Builds the per-user names of the channel's objects and creates, opens, checks, maps and removes
 * the POSIX shared memory behind them. Creation first clears a leftover of the same user, then
 * makes the object exclusively and sizes it. Opening checks nothing itself: isPrivateObject judges
 * the descriptor's owner, mode and size, and namesObject tells whether a name still leads to it.
 * UniqueFd and Mapping own the results and release them when destroyed. Failures come back as
 * false or an invalid descriptor, in several functions with a reason text.
 */
#include "SharedObject.h"

#include "RuntimeDir.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace framepost {

namespace {

constexpr size_t kMaxSuffixLength = 64;

// An empty suffix passes and adds nothing. '/' must stay out because the suffix becomes part of
// both the object names and the lock file path.
bool validSuffix(const std::string& suffix)
{
    if (suffix.size() > kMaxSuffixLength) {
        return false;
    }
    for (char c : suffix) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Frees `name` for a new object: a leftover of ours goes, anything else stays untouched.
bool clearName(const std::string& name, std::string* error)
{
    UniqueFd existing(::shm_open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (!existing) {
        if (errno == ENOENT) {
            return true;
        }
        *error = errnoText("cannot check what holds " + name);
        return false;
    }
    struct stat st {};
    if (::fstat(existing.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = name + " is taken by something that is not our own shared memory, refusing it";
        return false;
    }
    // ENOENT counts as success: the name vanished after the open above, and a free name is all the
    // caller needs.
    if (::shm_unlink(name.c_str()) != 0 && errno != ENOENT) {
        *error = errnoText("cannot remove the leftover " + name);
        return false;
    }
    return true;
}

} // namespace

ChannelNames ChannelNames::forUser(uid_t uid, const std::string& suffix, const std::string& runtimeDir)
{
    std::string tail = "-" + std::to_string(uid) + suffix;
    // For uid 1000 with no suffix, /run/user/1000 gives "/TaCameraLumo-1000", while another
    // directory adds '-' and eight hex digits. Suffix "-t1" gives "/TaCameraLumo-1000-t1" whatever
    // the directory, which then shows only in the lock file path.
    if (suffix.empty() && runtimeDir != "/run/user/" + std::to_string(uid)) {
        // FNV-1a of the directory: the same for the program and its service, which inherits it.
        uint32_t hash = 2166136261u;
        // The bytes are unsigned so that those above 127 are not sign-extended, and the 32-bit
        // product wraps by design.
        for (const unsigned char c : runtimeDir)
            hash = (hash ^ c) * 16777619u;
        char tag[16];
        std::snprintf(tag, sizeof tag, "-%08x", hash);
        tail += tag;
    }
    ChannelNames names;
    names.region = "/TaCameraLumo" + tail;
    names.lock = "/TaCameraLumoMutex1" + tail;
    names.event = "/TaCameraLumoEvent1" + tail;
    names.lockFile = runtimeDir + "/TaCameraLumo" + tail + ".lock";
    return names;
}

bool ChannelNames::fromEnvironment(ChannelNames* names, std::string* error)
{
    const char* suffix = std::getenv("TAVRIN_FRAMEPOST_NAME");
    const std::string text = suffix ? suffix : "";
    if (!validSuffix(text)) {
        if (error) {
            *error = "TAVRIN_FRAMEPOST_NAME may hold only letters, digits, '.', '_' and '-' (at most 64)";
        }
        return false;
    }
    // Another user must not be able to pre-create the lock file: it lives only in a private directory.
    std::string reason;
    const std::string runtimeDir = platform::runtimeDirectory(&reason);
    if (runtimeDir.empty()) {
        if (error) {
            *error = "no private runtime directory for the lock file: " + reason;
        }
        return false;
    }
    *names = forUser(::geteuid(), text, runtimeDir);
    return true;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

int UniqueFd::release()
{
    return std::exchange(m_fd, -1);
}

// Closes the descriptor held so far, then takes ownership of fd; -1 leaves the object empty. fd
// must not be the one already held.
void UniqueFd::reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

Mapping::Mapping(Mapping&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

Mapping& Mapping::operator=(Mapping&& other) noexcept
{
    // Without this test a self-move would unmap the memory and end up empty.
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool Mapping::map(int fd, size_t size)
{
    // The old mapping goes first, so after a failed call the object is empty rather than still
    // holding the former one.
    reset();
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // mmap reports failure with MAP_FAILED, which is not null; storing it would make operator bool
    // report a valid mapping.
    if (data == MAP_FAILED) {
        return false;
    }
    m_data = data;
    m_size = size;
    return true;
}

void Mapping::reset()
{
    if (m_data) {
        ::munmap(m_data, m_size);
    }
    m_data = nullptr;
    m_size = 0;
}

// O_NONBLOCK: a FIFO put under one of our names must not stall the open.
UniqueFd openSharedObject(const std::string& name)
{
    return UniqueFd(::shm_open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0));
}

UniqueFd createSharedObject(const std::string& name, size_t size, std::string* error)
{
    if (!clearName(name, error)) {
        return {};
    }
    // O_EXCL makes this fail if another process took the name after clearName freed it, so an
    // object returned from here is always new.
    UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
        *error = errnoText("cannot create " + name);
        return fd;
    }
    // fchmod: the umask must not narrow the mode so far that the other side cannot attach.
    if (::fchmod(fd.get(), 0600) != 0 || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        *error = errnoText("cannot size " + name);
        ::shm_unlink(name.c_str());
        fd.reset();
    }
    return fd;
}

// The size must match exactly: an object created but not yet sized has 0 bytes and is refused, and
// touching mapped pages beyond an object's end raises SIGBUS. For the mode, 0600 & 077 is 0 and
// passes, while 0640 leaves 040 and fails.
bool isPrivateObject(int fd, size_t size)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0 && static_cast<size_t>(st.st_size) == size;
}

bool namesObject(const std::string& name, int fd)
{
    // Device and inode together identify an object. Both descriptors stay open during the
    // comparison, so the inode number cannot be reused for a new object meanwhile.
    UniqueFd current(::shm_open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat a {};
    struct stat b {};
    return current && ::fstat(current.get(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void unlinkIfSame(const std::string& name, int fd)
{
    if (namesObject(name, fd)) {
        ::shm_unlink(name.c_str());
    }
}

bool lockFile(int fd, int operation)
{
    int rc;
    // Only an interrupted call is repeated. With LOCK_NB, a lock held elsewhere fails with
    // EWOULDBLOCK and returns false at once.
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Reads errno as it stands, so call it before any cleanup that could overwrite the value.
std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace framepost
