/*
 * Maps a pipe name to a socket path and answers each accepted client with a fixed-size greeting.
 * The socket server does the listening and calls back into this code for framing, replies and peer
 * checks, while serve() drives it from one poll loop. listen() has to succeed before serve() is
 * called.
 */
#include "PipeServer.h"

#include "RuntimeDir.h"
#include "ServicePorts.h"

#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace camsentry {

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// A greeting is whatever the client's first write brought, up to the limit.
std::optional<size_t> greetingFrame(const std::string& received)
{
    // With nothing received it asks for up to 80 bytes; after the first bytes it returns 0, so a
    // 3-byte "abc" is answered without waiting for more.
    return received.empty() ? PipeServer::kMessageLimit : 0;
}

} // namespace

bool pipeSocketPath(const std::string& pipeName, std::string* path, std::string* error)
{
    std::string name = pipeName;
    const std::string windowsPrefix = "\\\\.\\pipe\\";
    // The prefix goes before the checks, so a bare "\\.\pipe\" becomes empty and is refused.
    if (startsWithNoCase(name, windowsPrefix)) {
        name = name.substr(windowsPrefix.size());
    }
    // The name comes from the command line: it must not lead the socket out of its directory.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        *error = "invalid pipe name \"" + pipeName + "\"";
        return false;
    }
    const std::string directory = platform::runtimeDirectory(error);
    if (directory.empty()) {
        return false;
    }
    *path = directory + "/" + name;
    // Filled only to learn whether the path fits a socket address; the result is dropped.
    sockaddr_un address;
    if (!platform::localAddress(*path, &address)) {
        *error = "pipe name too long: \"" + pipeName + "\"";
        return false;
    }
    return true;
}

PipeServer::PipeServer(Console& console)
    : m_console(console), m_server(greetingFrame,
                                   [](int clientFd, const std::string& message) {
                                       const std::string answer = reply(message);
                                       platform::sendReply(clientFd, answer.data(), answer.size());
                                   },
                                   {std::chrono::milliseconds(kClientTimeoutMs), 32, {}})
{
    // The effective user is read once, here, and copied into the check.
    const uid_t self = ::geteuid();
    setPeerCheck([self](uid_t peer) { return peer == self || peer == 0; });
}

PipeServer::~PipeServer()
{
    close();
}

void PipeServer::setPeerCheck(PeerCheck check)
{
    m_server.setPeerCheck(std::move(check), [this](uid_t peer) {
        m_console.err("Refused a pipe client of user " + std::to_string(peer) + "\n");
    });
}

bool PipeServer::listen(const std::string& path, std::string* error)
{
    return m_server.listen(path, error) == platform::ListenResult::Listening;
}

void PipeServer::close()
{
    m_server.close();
}

std::string PipeServer::reply(const std::string& message)
{
    const std::string text = message.substr(0, message.find('\0'));
    std::string answer(kReplySize, '\0');
    // Writes at most 179 characters and a zero. An 80-byte message takes 8 + 80 + 1 = 89
    // characters, and the rest keeps the zeros it was created with.
    std::snprintf(&answer[0], kReplySize, "Hello! [%s]", text.c_str());
    return answer;
}

bool PipeServer::serve(int stopFd)
{
    while (true) {
        pollfd fds[2] = {{m_server.pollFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_console.err("pipe server: " + std::string(std::strerror(errno)) + "\n");
            return false;
        }
        // Looked at before the clients, so a stop wins when both are ready. Testing for any event
        // also ends the loop when the stop pipe's writer hangs up.
        if (fds[1].revents != 0) {
            return true;
        }
        std::string error;
        if (fds[0].revents != 0 && !m_server.handleReady(&error)) {
            m_console.err("pipe server: " + error + "\n");
            return false;
        }
    }
}

} // namespace camsentry
