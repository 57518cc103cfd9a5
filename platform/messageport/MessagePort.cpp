#include "MessagePort.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lumo {
namespace {

constexpr std::uint32_t kWireMagic = 0x4c4d5031; // "LMP1"
constexpr std::uint32_t kFlagSend = 1;
constexpr std::uint32_t kFlagData = 2;
// A client that connects and then stalls must not hold the loop for long.
constexpr int kServerReadTimeoutMs = 1000;

struct WireHeader {
    std::uint32_t magic;
    std::uint32_t flags;
    std::uint32_t message;
    std::uint32_t dataLength;
    std::uint64_t wParam;
    std::int64_t lParam;
};

std::atomic<std::uint32_t> g_nextPortNumber{1};

bool writeAll(int fd, const void* buffer, std::size_t length)
{
    const char* p = static_cast<const char*>(buffer);
    while (length > 0) {
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* buffer, std::size_t length)
{
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t n = ::recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void setTimeouts(int fd, std::chrono::milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool peerUid(int fd, uid_t& uid)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    uid = cred.uid;
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects to a port and makes sure the other end belongs to our own user.
int connectPort(PortHandle target, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (target == 0 || !fillAddress(portPath(target), address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setTimeouts(fd, timeout);
    uid_t uid = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !peerUid(fd, uid) ||
        uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeMessage(int fd, const PortMessage& message, bool wantsResult)
{
    if (message.data.size() > kMaxPortPayload)
        return false;
    WireHeader header{};
    header.magic = kWireMagic;
    header.flags = (wantsResult ? kFlagSend : 0) | (message.hasData ? kFlagData : 0);
    header.message = message.message;
    header.dataLength = message.hasData ? static_cast<std::uint32_t>(message.data.size()) : 0;
    header.wParam = message.wParam;
    header.lParam = message.lParam;
    return writeAll(fd, &header, sizeof header) &&
           (header.dataLength == 0 || writeAll(fd, message.data.data(), message.data.size()));
}

bool isLive(const std::string& path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return live;
}

} // namespace

std::string portPath(PortHandle handle)
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (handle == 0 || runtimeDir == nullptr || runtimeDir[0] != '/')
        return {};
    char name[64];
    std::snprintf(name, sizeof name, "/lumo-port-%llx", static_cast<unsigned long long>(handle));
    return std::string(runtimeDir) + name;
}

bool portPost(PortHandle target, const PortMessage& message)
{
    const int fd = connectPort(target, std::chrono::seconds(2));
    if (fd < 0)
        return false;
    const bool ok = writeMessage(fd, message, false);
    ::close(fd);
    return ok;
}

std::optional<std::int64_t> portSend(PortHandle target, const PortMessage& message,
                                     std::chrono::milliseconds timeout)
{
    const int fd = connectPort(target, timeout);
    if (fd < 0)
        return std::nullopt;
    std::int64_t result = 0;
    const bool ok = writeMessage(fd, message, true) && readAll(fd, &result, sizeof result);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return result;
}

MessagePortServer::MessagePortServer(Handler handler)
    : m_handler(std::move(handler)), m_peerCheck([](uid_t uid) { return uid == ::geteuid(); })
{
}

MessagePortServer::~MessagePortServer()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_path.c_str());
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool MessagePortServer::open(std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_listenFd >= 0)
        return true;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));

    // The pid keeps handles of live processes apart; the counter those within one process.
    const std::uint64_t base = static_cast<std::uint64_t>(::getpid()) << 16;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const PortHandle handle = base | (g_nextPortNumber.fetch_add(1) & 0xffff);
        const std::string path = portPath(handle);
        sockaddr_un address;
        if (!fillAddress(path, address))
            return fail("XDG_RUNTIME_DIR is not set to a usable directory");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return fail(std::string("socket: ") + std::strerror(errno));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int bindError = errno;
            ::close(fd);
            if (bindError != EADDRINUSE)
                return fail("bind " + path + ": " + std::strerror(bindError));
            // A socket left by a dead process of the same pid is taken over.
            if (!isLive(path))
                ::unlink(path.c_str());
            continue;
        }
        if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
            const int setupError = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return fail("listen " + path + ": " + std::strerror(setupError));
        }
        m_listenFd = fd;
        m_path = path;
        m_handle = handle;
        return true;
    }
    return fail("no free port name");
}

void MessagePortServer::setPeerCheck(PeerCheck check)
{
    m_peerCheck = std::move(check);
}

void MessagePortServer::run()
{
    while (!m_stopped.load()) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            handleReady();
    }
}

void MessagePortServer::stop()
{
    m_stopped.store(true);
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void MessagePortServer::postToSelf(const PortMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(m_localMutex);
        m_local.push_back(message);
    }
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void MessagePortServer::handleReady()
{
    std::uint64_t counter = 0;
    (void)!::read(m_wakeFd, &counter, sizeof counter);
    drainLocal();
    // Everything queued in the backlog is handled now; accept() says when it is empty.
    while (!m_stopped.load() && m_listenFd >= 0) {
        pollfd fd{m_listenFd, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0)
            break;
        acceptOne();
        drainLocal();
    }
}

void MessagePortServer::drainLocal()
{
    for (;;) {
        if (m_stopped.load())
            return;
        PortMessage message;
        {
            std::lock_guard<std::mutex> lock(m_localMutex);
            if (m_local.empty())
                return;
            message = std::move(m_local.front());
            m_local.pop_front();
        }
        m_handler(message);
    }
}

void MessagePortServer::acceptOne()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    setTimeouts(fd, std::chrono::milliseconds(kServerReadTimeoutMs));
    uid_t uid = 0;
    if (!peerUid(fd, uid) || !m_peerCheck(uid)) {
        std::fprintf(stderr, "message port: refused a client of uid %u\n", static_cast<unsigned>(uid));
        ::close(fd);
        return;
    }
    WireHeader header{};
    if (!readAll(fd, &header, sizeof header) || header.magic != kWireMagic ||
        header.dataLength > kMaxPortPayload) {
        ::close(fd);
        return;
    }
    PortMessage message;
    message.message = header.message;
    message.wParam = header.wParam;
    message.lParam = header.lParam;
    message.hasData = (header.flags & kFlagData) != 0;
    message.data.resize(header.dataLength);
    if (header.dataLength > 0 && !readAll(fd, message.data.data(), header.dataLength)) {
        ::close(fd);
        return;
    }
    const std::int64_t result = m_handler(message);
    if (header.flags & kFlagSend)
        writeAll(fd, &result, sizeof result);
    ::close(fd);
}

} // namespace lumo
