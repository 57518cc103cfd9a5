#pragma once

// A local stand-in for a message window: a Unix socket in the runtime directory that
// receives numbered messages with two parameters and an optional byte block
// (the copy-data payload). Only processes of the same user may talk to it.
//
// A port is reached through its handle, a non-zero number; the socket behind it
// is "lumo-port-<handle in hex>" in the runtime directory. Posting queues a
// message and returns; sending waits until the receiving loop has handled it and
// returns the handler's result.

#include "LocalSocket.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

using PortHandle = std::uint64_t;

constexpr std::uint32_t kWmUser = 0x0400;
// Copy-data messages carry the record's data value in lParam and its bytes as the payload.
constexpr std::uint32_t kWmCopyData = 0x004A;

struct PortMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    bool hasData = false;
    std::string data;
};

// Largest payload a port accepts; bigger messages are refused whole.
constexpr std::size_t kMaxPortPayload = 1 << 20;

// Path of the socket behind a handle; empty when there is no runtime directory.
std::string portPath(PortHandle handle);

// Queues a message for the port's loop. False when the port cannot be reached within the
// time-out (a port whose queue of connections is full is waited for that long).
bool portPost(PortHandle target, const PortMessage& message,
              std::chrono::milliseconds timeout = std::chrono::seconds(2));

// Delivers a message and waits for the handler's result; nothing when the port
// cannot be reached, refuses the message or does not answer within the time-out.
std::optional<std::int64_t> portSend(PortHandle target, const PortMessage& message,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

class MessagePortServer {
public:
    using Handler = std::function<std::int64_t(const PortMessage&)>;
    using PeerCheck = std::function<bool(uid_t peerUid)>;

    explicit MessagePortServer(Handler handler);
    ~MessagePortServer();
    MessagePortServer(const MessagePortServer&) = delete;
    MessagePortServer& operator=(const MessagePortServer&) = delete;

    // Creates the socket (mode 0600). On failure the reason goes to *error.
    bool open(std::string* error = nullptr);
    PortHandle handle() const { return m_handle; }

    // Decides which connecting users are served; the default accepts our own uid only.
    void setPeerCheck(PeerCheck check);

    // Handles messages on the calling thread until stop() is called.
    void run();
    // Thread-safe; run() returns once the message being handled is done.
    void stop();
    // Thread-safe; the message is handled by run() after those already waiting.
    void postToSelf(const PortMessage& message);

    // For callers with their own event loop: watch these descriptors for input and
    // call handleReady() when either is readable. Handles what is waiting, without blocking;
    // clients still sending are waited for on later calls.
    int listenFd() const { return m_server.pollFd(); }
    int wakeFd() const { return m_wakeFd; }
    void handleReady();

private:
    void serveRequest(int clientFd, const std::string& request);
    void drainLocal();

    Handler m_handler;
    LocalSocketServer m_server;
    PortHandle m_handle = 0;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopped{false};
    std::mutex m_localMutex;
    std::deque<PortMessage> m_local;
};

} // namespace platform
