#include "LocalSocket.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kBacklog = 64;

std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// A refused connection means nobody listens; anything else may be a live server.
bool mayBeLive(const sockaddr_un& address)
{
    // Non-blocking, so a server whose backlog is full answers EAGAIN at once, which counts as
    // live, instead of holding up the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Nothing could be tried, so the socket file is treated as in use and stays.
    if (fd < 0)
        return true;
    // errno is judged before close() can change it. ENOENT means the file has gone since the
    // caller saw it.
    const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                      (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return live;
}

// Level-triggered: a descriptor with data left unread keeps the set readable, so the next round
// picks it up.
bool watch(int pollFd, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

bool localAddress(const std::string& path, sockaddr_un* address)
{
    // The terminating zero must fit too: with the 108 bytes Linux has here, a path may be 107
    // long.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerUid(int fd, uid_t* uid)
{
    // The kernel records these when the connection is made, so a later change of user by the peer
    // does not show.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    *uid = credentials.uid;
    return true;
}

LocalListener::~LocalListener()
{
    close();
}

ListenResult LocalListener::listen(const std::string& path, std::string* error)
{
    // A listener still open on the same path would otherwise find itself answering and report
    // InUse.
    close();
    sockaddr_un address;
    if (!localAddress(path, &address)) {
        *error = "socket path empty or too long: " + path;
        return ListenResult::Failed;
    }
    struct stat st {};
    // lstat() looks at the entry itself, so a symbolic link is refused even when it points to a
    // socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            return ListenResult::Failed;
        }
        if (mayBeLive(address)) {
            *error = "another server already answers on " + path;
            return ListenResult::InUse;
        }
        // Left behind by a server that ended without cleaning up.
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errnoText("socket", errno);
        return ListenResult::Failed;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int cause = errno;
        ::close(fd);
        *error = errnoText("cannot listen on " + path, cause);
        // Another server can take the path between the check above and bind(), which does not
        // replace an existing file.
        return cause == EADDRINUSE ? ListenResult::InUse : ListenResult::Failed;
    }
    // Nobody can connect before listen(), so the mode is narrowed in time.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0 || ::lstat(path.c_str(), &st) != 0) {
        const int cause = errno;
        ::close(fd);
        ::unlink(path.c_str());
        *error = errnoText("cannot listen on " + path, cause);
        return ListenResult::Failed;
    }
    m_fd = fd;
    m_path = path;
    // Device and inode identify the file made here, so close() leaves alone one that another
    // server has since put at the same path.
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return ListenResult::Listening;
}

void LocalListener::close()
{
    if (m_fd < 0)
        return;
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

LocalSocketServer::LocalSocketServer(Framer framer, Handler handler, Options options)
    : m_framer(std::move(framer)), m_handler(std::move(handler)), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] { return std::chrono::steady_clock::now(); };
    // With 0, acceptWaiting() would drop the first client of an empty list.
    m_options.maxPending = std::max<std::size_t>(m_options.maxPending, 1);
}

LocalSocketServer::~LocalSocketServer()
{
    close();
}

ListenResult LocalSocketServer::listen(const std::string& path, std::string* error)
{
    close();
    const ListenResult result = m_listener.listen(path, error);
    if (result != ListenResult::Listening)
        return result;
    m_pollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_pollFd < 0 || m_timerFd < 0 || !watch(m_pollFd, m_listener.fd()) || !watch(m_pollFd, m_timerFd)) {
        *error = errnoText("cannot watch " + path, errno);
        // The listener is already open here; closing it as well removes its file, so no client
        // connects to a server that never reads.
        close();
        return ListenResult::Failed;
    }
    return result;
}

void LocalSocketServer::close()
{
    // Clients go first, because drop() takes each out of the epoll set that is closed below.
    while (!m_pending.empty())
        drop(0);
    m_listener.close();
    for (int* fd : {&m_pollFd, &m_timerFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void LocalSocketServer::setPeerCheck(PeerCheck check, RefusalLog log)
{
    m_peerCheck = std::move(check);
    m_refusalLog = std::move(log);
}

bool LocalSocketServer::handleReady(std::string* error)
{
    if (m_pollFd < 0)
        return false;
    // Reading clears an expired timer, which would otherwise keep pollFd() readable; an unexpired
    // one returns at once, as it is non-blocking.
    std::uint64_t expirations = 0;
    (void)!::read(m_timerFd, &expirations, sizeof expirations);
    // A failed accept does not end the round: pending clients are still served, and the failure is
    // returned at the end.
    const bool listening = acceptWaiting(error);

    // Complete requests leave the list before any handler runs, in the order clients came.
    std::vector<Pending> complete;
    const auto now = m_options.clock();
    for (std::size_t i = 0; i < m_pending.size();) {
        Pending& client = m_pending[i];
        // Read before the deadline is judged, so a request whose last byte has already come is
        // served even when it is late.
        const bool alive = readFrom(client);
        if (alive && client.complete) {
            ::epoll_ctl(m_pollFd, EPOLL_CTL_DEL, client.fd, nullptr);
            complete.push_back(std::move(client));
            // i stays as it is, since the next client moves into this place.
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (!alive || client.deadline <= now) {
            drop(i);
        } else {
            ++i;
        }
    }
    const auto handlersStart = m_options.clock();
    for (Pending& client : complete) {
        m_handler(client.fd, client.received);
        ::close(client.fd);
    }
    // Clients are not charged for the time the handlers kept us from reading them.
    const auto busy = m_options.clock() - handlersStart;
    // A client with 300 ms left before handlers that take 2 s still has 300 ms afterwards.
    for (Pending& client : m_pending)
        client.deadline += busy;
    // Comes last, as accepting, dropping and the shift above can each change the earliest
    // deadline.
    armTimer();
    return listening;
}

bool LocalSocketServer::acceptWaiting(std::string* error)
{
    for (;;) {
        const int fd = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (error)
                *error = errnoText("accept on " + m_listener.path(), errno);
            return false;
        }
        uid_t uid = static_cast<uid_t>(-1);
        if (!peerUid(fd, &uid) || (m_peerCheck && !m_peerCheck(uid))) {
            if (m_refusalLog)
                m_refusalLog(uid);
            ::close(fd);
            continue;
        }
        if (!watch(m_pollFd, fd)) {
            ::close(fd);
            continue;
        }
        // Most clients send their whole request at once: read it now, so a flood of others
        // cannot push it out before it is served.
        m_pending.push_back({fd, m_options.clock() + m_options.requestTimeout, {}});
        if (!readFrom(m_pending.back())) {
            drop(m_pending.size() - 1);
            continue;
        }
        if (m_pending.size() <= m_options.maxPending)
            continue;
        // The oldest client still sending has had the longest time; the newcomer gets its chance.
        const auto sending =
            std::find_if(m_pending.begin(), m_pending.end(), [](const Pending& p) { return !p.complete; });
        if (sending != m_pending.end()) {
            drop(static_cast<std::size_t>(sending - m_pending.begin()));
            continue;
        }
        // Every one is complete: serve them first, the rest wait in the listen queue.
        return true;
    }
}

bool LocalSocketServer::readFrom(Pending& client)
{
    char chunk[64 * 1024];
    for (;;) {
        // Asked again after each chunk with all bytes so far. A framer for a 4-byte length and a
        // 10-byte body would say 4, then 10, then 0. As recv() takes no more than that, bytes
        // after the request stay in the socket.
        const std::optional<std::size_t> needed = m_framer(client.received);
        if (!needed)
            return false;
        if (*needed == 0) {
            client.complete = true;
            return true;
        }
        const ssize_t n = ::recv(client.fd, chunk, std::min(*needed, sizeof chunk), 0);
        if (n > 0) {
            client.received.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Nothing more yet, or the client hung up or failed before its request was whole.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
}

void LocalSocketServer::drop(std::size_t index)
{
    ::epoll_ctl(m_pollFd, EPOLL_CTL_DEL, m_pending[index].fd, nullptr);
    ::close(m_pending[index].fd);
    // Keeps the others in order, so index 0 remains the oldest client, the one acceptWaiting()
    // drops when the list is full.
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
}

void LocalSocketServer::armTimer()
{
    // Left all zero when nobody is pending, which disarms the timer.
    itimerspec wakeAt{};
    if (!m_pending.empty()) {
        auto first = m_pending.front().deadline;
        for (const Pending& client : m_pending)
            first = std::min(first, client.deadline);
        // A deadline already past would give zero or less, and zero disarms the timer; 1 ns makes
        // it fire at once.
        const auto left =
            std::max<std::chrono::nanoseconds>(first - m_options.clock(), std::chrono::nanoseconds(1));
        // 1.5 s left becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
        wakeAt.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        wakeAt.it_value.tv_nsec = static_cast<long>(left.count() % 1000000000);
    }
    ::timerfd_settime(m_timerFd, 0, &wakeAt, nullptr);
}

bool sendReply(int fd, const void* data, std::size_t length)
{
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a write to a client that hung up into an error instead of a SIGPIPE,
        // which by default ends the process.
        n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A reply that fits only in part counts as failed, and its rest is not sent.
    return n == static_cast<ssize_t>(length);
}

} // namespace platform
