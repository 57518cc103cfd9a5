#include "PipeServer.h"

#include "ServicePorts.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace camsentry {

namespace {

std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool fillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a server answers on the socket at `path`.
bool socketAnswers(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

bool sendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool pipeSocketPath(const std::string& pipeName, std::string* path, std::string* error)
{
    std::string name = pipeName;
    const std::string windowsPrefix = "\\\\.\\pipe\\";
    if (startsWithNoCase(name, windowsPrefix)) {
        name = name.substr(windowsPrefix.size());
    }
    // The name comes from the command line: it must not lead the socket out of its directory.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        *error = "invalid pipe name \"" + pipeName + "\"";
        return false;
    }
    const std::string directory = socketDirectory(error);
    if (directory.empty()) {
        return false;
    }
    *path = directory + "/" + name;
    sockaddr_un address;
    if (!fillAddress(*path, &address)) {
        *error = "pipe name too long: \"" + pipeName + "\"";
        return false;
    }
    return true;
}

std::string socketDirectory(std::string* error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        return runtime;
    }
    const uid_t uid = ::geteuid();
    const std::string directory = "/tmp/tavrinlumo-" + std::to_string(uid);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = errnoText("cannot create " + directory, errno);
        return {};
    }
    // Someone else may have made it first: use it only if it is ours and closed to others.
    if (::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0) {
        *error = directory + " is not a private directory of this user";
        return {};
    }
    return directory;
}

PipeServer::PipeServer(Console& console) : m_console(console)
{
    const uid_t self = ::geteuid();
    m_peerCheck = [self](uid_t peer) { return peer == self || peer == 0; };
}

PipeServer::~PipeServer()
{
    close();
}

void PipeServer::setPeerCheck(PeerCheck check)
{
    m_peerCheck = std::move(check);
}

bool PipeServer::listen(const std::string& path, std::string* error)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        *error = "socket path too long: " + path;
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            return false;
        }
        if (socketAnswers(address)) {
            *error = "another server already answers on " + path;
            return false;
        }
        // Left behind by a server that ended without cleaning up.
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errnoText("socket", errno);
        return false;
    }
    const mode_t oldMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int bindError = errno;
    ::umask(oldMask);
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 ||
        ::stat(path.c_str(), &st) != 0) {
        const int cause = bound != 0 ? bindError : errno;
        ::close(fd);
        if (bound == 0) {
            ::unlink(path.c_str());
        }
        *error = errnoText("cannot listen on " + path, cause);
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

void PipeServer::close()
{
    if (m_listenFd < 0) {
        return;
    }
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode) {
        ::unlink(m_path.c_str());
    }
    ::close(m_listenFd);
    m_listenFd = -1;
}

std::string PipeServer::reply(const std::string& message)
{
    const std::string text = message.substr(0, message.find('\0'));
    std::string answer(kReplySize, '\0');
    std::snprintf(&answer[0], kReplySize, "Hello! [%s]", text.c_str());
    return answer;
}

bool PipeServer::serve(int stopFd)
{
    while (true) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_console.err(errnoText("pipe server", errno) + "\n");
            return false;
        }
        if (fds[1].revents != 0) {
            return true;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            m_console.err("pipe server: the socket failed\n");
            return false;
        }
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EPROTO) {
                continue;
            }
            m_console.err(errnoText("pipe server", errno) + "\n");
            return false;
        }
        const ClientEnd end = serveClient(client, stopFd);
        ::close(client);
        if (end == ClientEnd::Stop) {
            return true;
        }
    }
}

PipeServer::ClientEnd PipeServer::serveClient(int clientFd, int stopFd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(clientFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        !m_peerCheck(credentials.uid)) {
        m_console.err("Refused a pipe client of user " + std::to_string(credentials.uid) + "\n");
        return ClientEnd::Served;
    }
    // A client that connects and says nothing must not hold the pipe.
    pollfd fds[2] = {{clientFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, kClientTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (fds[1].revents != 0) {
        return ClientEnd::Stop;
    }
    if (ready <= 0 || (fds[0].revents & POLLIN) == 0) {
        return ClientEnd::Served;
    }
    char message[kMessageLimit];
    ssize_t received;
    do {
        received = ::recv(clientFd, message, sizeof(message), 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) {
        return ClientEnd::Served;
    }
    const std::string answer = reply(std::string(message, static_cast<size_t>(received)));
    sendAll(clientFd, answer.data(), answer.size());
    return ClientEnd::Served;
}

} // namespace camsentry
