#pragma once

// The service's greeting pipe: a Unix stream socket in the user's runtime directory. A client
// writes up to 80 bytes and gets exactly 180 back, "Hello! [<its message>]" zero-filled, then
// the server hangs up. Each client has one second for its message; one that keeps silent
// holds up nobody else.

#include "LocalSocket.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace camsentry {

class Console;

constexpr const char* kDefaultPipeName = "tafslumo";

// Path of the socket that stands for a pipe name. The name may carry the "\\.\pipe\" prefix;
// what is left must be a plain file name. False with a reason otherwise.
bool pipeSocketPath(const std::string& pipeName, std::string* path, std::string* error);

class PipeServer {
public:
    using PeerCheck = std::function<bool(uid_t peerUid)>;

    static constexpr size_t kMessageLimit = 80;
    static constexpr size_t kReplySize = 180;
    static constexpr int kClientTimeoutMs = 1000;

    explicit PipeServer(Console& console);
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Creates the socket (mode 0600). Refuses to take over a socket a live server answers on.
    bool listen(const std::string& path, std::string* error);
    // Decides which users are served; the default is our own user and root.
    void setPeerCheck(PeerCheck check);
    // Serves clients until stopFd turns readable (true) or the socket fails (false).
    bool serve(int stopFd);
    // Closes the socket and removes its file if it is still ours.
    void close();

    // The 180 bytes answering `message` (read up to its first zero byte).
    static std::string reply(const std::string& message);

private:
    Console& m_console;
    platform::LocalSocketServer m_server;
};

} // namespace camsentry
