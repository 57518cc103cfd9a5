/*
 * Carries messages between processes over Unix stream sockets, one connection per message: a fixed
 * header, an optional payload and, for a send, an eight-byte result coming back. Clients block
 * under socket time-outs, while the server leaves accepting and framing to LocalSocketServer and
 * runs the handler on the thread that calls handleReady(). Messages a process posts to itself skip
 * the socket and go through a locked queue, with an eventfd to wake the loop. open() has to
 * succeed before run(), because it creates the descriptors the loop polls.
 */
#include "MessagePort.h"

#include "RuntimeDir.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint32_t kWireMagic = 0x4c4d5031; // "LMP1"
constexpr std::uint32_t kFlagSend = 1;
constexpr std::uint32_t kFlagData = 2;
// Time a client has to deliver its whole message once it is accepted.
constexpr std::chrono::milliseconds kRequestTimeout{1000};

// Sent as raw memory in host byte order, which suits two ends on one machine that share this
// layout. Four 32-bit fields before two 64-bit ones leave no padding: 32 bytes.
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
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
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

// Bounds each blocking call, not the exchange as a whole. 2500 ms becomes 2 s and 500000 µs; zero
// means no limit to the kernel.
void setTimeouts(int fd, std::chrono::milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Connects to a port and makes sure the other end belongs to our own user.
int connectPort(PortHandle target, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (target == 0 || !localAddress(portPath(target), &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connect(), since the send time-out also bounds the wait for a place in a full
    // connection queue.
    setTimeouts(fd, timeout);
    uid_t uid = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !peerUid(fd, &uid) ||
        uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeMessage(int fd, const PortMessage& message, bool wantsResult)
{
    // Checked before the first byte goes out, so an oversized message is never sent in part and
    // the 32-bit length below cannot be cut short.
    if (message.data.size() > kMaxPortPayload)
        return false;
    WireHeader header{};
    header.magic = kWireMagic;
    // The data flag is separate from the length, so an empty payload still arrives with hasData
    // set.
    header.flags = (wantsResult ? kFlagSend : 0) | (message.hasData ? kFlagData : 0);
    header.message = message.message;
    header.dataLength = message.hasData ? static_cast<std::uint32_t>(message.data.size()) : 0;
    header.wParam = message.wParam;
    header.lParam = message.lParam;
    return writeAll(fd, &header, sizeof header) &&
           (header.dataLength == 0 || writeAll(fd, message.data.data(), message.data.size()));
}

// Bytes a message still needs: its header, then as many as the header announces.
std::optional<std::size_t> messageFrame(const std::string& received)
{
    if (received.size() < sizeof(WireHeader))
        return sizeof(WireHeader) - received.size();
    WireHeader header;
    std::memcpy(&header, received.data(), sizeof header);
    if (header.magic != kWireMagic || header.dataLength > kMaxPortPayload)
        return std::nullopt;
    // With dataLength 5, 32 bytes received give 5 and 37 give 0. The subtraction is unsigned, so
    // received must not run past the announced end.
    return sizeof(WireHeader) + header.dataLength - received.size();
}

} // namespace

std::string portPath(PortHandle handle)
{
    if (handle == 0)
        return {};
    const std::string directory = runtimeDirectory();
    if (directory.empty())
        return {};
    char name[64];
    std::snprintf(name, sizeof name, "/lumo-port-%llx", static_cast<unsigned long long>(handle));
    return directory + name;
}

bool portPost(PortHandle target, const PortMessage& message, std::chrono::milliseconds timeout)
{
    const int fd = connectPort(target, timeout);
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
    // A server that refuses the message closes the connection without a reply, so readAll() fails
    // and the caller gets nullopt, distinct from a handler's result of 0.
    const bool ok = writeMessage(fd, message, true) && readAll(fd, &result, sizeof result);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return result;
}

MessagePortServer::MessagePortServer(Handler handler)
    : m_handler(std::move(handler)),
      m_server(messageFrame, [this](int fd, const std::string& request) { serveRequest(fd, request); },
               {kRequestTimeout, 32, {}})
{
    setPeerCheck([](uid_t uid) { return uid == ::geteuid(); });
}

// run() must have returned by now; nothing here stops it or waits for it.
MessagePortServer::~MessagePortServer()
{
    m_server.close();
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
    if (m_handle != 0)
        return true;
    std::string reason;
    if (runtimeDirectory(&reason).empty())
        return fail("no runtime directory: " + reason);
    // Non-blocking because handleReady() reads it even when only the socket was ready. After a
    // failed open() it is kept for the next attempt.
    if (m_wakeFd < 0)
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));

    // The pid keeps handles of live processes apart; the counter those within one process.
    const std::uint64_t base = static_cast<std::uint64_t>(::getpid()) << 16;
    // Pid 0x1234 with counter 1 gives handle 0x12340001. The counter's low 16 bits repeat after
    // 65536 ports, so a name may still be in use; the next number is then tried.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const PortHandle handle = base | (g_nextPortNumber.fetch_add(1) & 0xffff);
        switch (m_server.listen(portPath(handle), &reason)) {
        case ListenResult::Listening:
            m_handle = handle;
            return true;
        case ListenResult::InUse:
            continue;
        case ListenResult::Failed:
            return fail(reason);
        }
    }
    return fail("no free port name");
}

void MessagePortServer::setPeerCheck(PeerCheck check)
{
    m_server.setPeerCheck(std::move(check), [](uid_t uid) {
        std::fprintf(stderr, "message port: refused a client of uid %u\n", static_cast<unsigned>(uid));
    });
}

void MessagePortServer::run()
{
    while (!m_stopped.load()) {
        pollfd fds[2] = {{m_server.pollFd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            handleReady();
    }
}

void MessagePortServer::stop()
{
    // The flag is set before the wake-up is written; the other way round, the loop could use up
    // the wake-up, find the flag unset and sleep again.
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
    // Reading resets the counter, so it comes before draining: a message posted later raises it
    // again. Several posts may share one wake-up, hence drainLocal() goes on until the queue is
    // empty.
    std::uint64_t counter = 0;
    (void)!::read(m_wakeFd, &counter, sizeof counter);
    drainLocal();
    if (!m_stopped.load())
        m_server.handleReady();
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
            // The message is taken out and the lock released before the handler runs, so a handler
            // can call postToSelf() without deadlock.
            message = std::move(m_local.front());
            m_local.pop_front();
        }
        m_handler(message);
    }
}

void MessagePortServer::serveRequest(int clientFd, const std::string& request)
{
    if (m_stopped.load())
        return;
    WireHeader header;
    // messageFrame() reports a request complete only once the whole header is in, so this copy and
    // the substr() below stay in range.
    std::memcpy(&header, request.data(), sizeof header);
    PortMessage message;
    message.message = header.message;
    message.wParam = header.wParam;
    message.lParam = header.lParam;
    message.hasData = (header.flags & kFlagData) != 0;
    message.data = request.substr(sizeof header);
    const std::int64_t result = m_handler(message);
    if (header.flags & kFlagSend)
        sendReply(clientFd, &result, sizeof result);
    // Messages posted while the handler ran are handled before the next client's request, so a run
    // of requests does not hold them up.
    drainLocal();
}

} // namespace platform
