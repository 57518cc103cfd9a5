#pragma once

// Local servers on Unix stream sockets: a private listening socket, the peer's user, and a
// server that reads the requests of many clients at once, each against one deadline for the
// whole request, so a slow or silent client cannot hold up the others.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sockaddr_un;

namespace platform {

// Fills a Unix socket address; false when the path is empty or does not fit.
bool localAddress(const std::string& path, sockaddr_un* address);
// The user at the other end of a connected Unix socket.
bool peerUid(int fd, uid_t* uid);

enum class ListenResult { Listening, InUse, Failed };

// A listening socket file of mode 0600.
class LocalListener {
public:
    LocalListener() = default;
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // InUse when a live server answers at `path`; Failed (with a reason) when the path is no
    // socket or cannot be listened on. A socket left behind by an ended server is replaced.
    ListenResult listen(const std::string& path, std::string* error);
    // Closes the socket and removes its file if it is still ours.
    void close();
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

class LocalSocketServer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Options {
        // Time a client has from being accepted to the last byte of its request.
        std::chrono::milliseconds requestTimeout{1000};
        // Clients still sending; when one more comes, the oldest of them is dropped. A client
        // whose request is whole when it is accepted is served, never dropped.
        std::size_t maxPending = 32;
        Clock clock; // steady_clock by default
    };
    // From the bytes received so far: how many more the request needs (0: complete), or
    // nullopt when it is malformed.
    using Framer = std::function<std::optional<std::size_t>(const std::string& received)>;
    // Gets each complete request with its client's socket (non-blocking), closed afterwards.
    using Handler = std::function<void(int clientFd, const std::string& request)>;
    using PeerCheck = std::function<bool(uid_t peerUid)>;
    using RefusalLog = std::function<void(uid_t peerUid)>;

    LocalSocketServer(Framer framer, Handler handler, Options options);
    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer&) = delete;
    LocalSocketServer& operator=(const LocalSocketServer&) = delete;

    ListenResult listen(const std::string& path, std::string* error);
    // Drops pending clients, closes the socket and removes its file if it is still ours.
    void close();
    // Clients for whom the check fails are hung up on at once and reported to `log`.
    void setPeerCheck(PeerCheck check, RefusalLog log = {});

    // Readable when a client connects, sends, or runs out of time: then call handleReady().
    int pollFd() const { return m_pollFd; }
    // Accepts waiting clients, reads what pending ones sent, hands complete requests to the
    // handler in the order their clients connected and drops clients past their deadline.
    // Never blocks. False (with a reason) when the listening socket failed.
    bool handleReady(std::string* error = nullptr);
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        int fd;
        std::chrono::steady_clock::time_point deadline;
        std::string received;
        bool complete = false;
    };
    bool acceptWaiting(std::string* error);
    // False when the client is to be dropped.
    bool readFrom(Pending& client);
    void drop(std::size_t index);
    void armTimer();

    Framer m_framer;
    Handler m_handler;
    Options m_options;
    PeerCheck m_peerCheck;
    RefusalLog m_refusalLog;
    LocalListener m_listener;
    int m_pollFd = -1;
    int m_timerFd = -1;
    std::vector<Pending> m_pending;
};

// Sends a short reply without waiting; false unless all of it went out.
bool sendReply(int fd, const void* data, std::size_t length);

} // namespace platform
