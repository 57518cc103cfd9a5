#include "WindowNames.h"

#include "RuntimeDir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Names are hex-encoded so any title maps to a safe file name.
std::string namePath(const std::string& name)
{
    if (name.empty() || name.size() > kMaxWindowNameLength)
        return {};
    const std::string directory = runtimeDirectory();
    if (directory.empty())
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string path = directory + "/lumo-window-";
    // "Hi" becomes 4869. The unsigned type matters: bytes above 0x7f could otherwise be negative
    // and index outside kHex.
    for (unsigned char c : name) {
        path += kHex[c >> 4];
        path += kHex[c & 0xf];
    }
    return path;
}

PortHandle readHandle(const std::string& path)
{
    // Whatever sits at the name, a FIFO or a device must not make us wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    unsigned long long value = 0;
    if (std::sscanf(text, "%llx", &value) != 1)
        return 0;
    return static_cast<PortHandle>(value);
}

// A Unix socket's connect waits while the listener's queue is full; the send time-out bounds
// that wait, and with no time to spare the probe does not wait at all.
bool answers(PortHandle handle, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (!localAddress(portPath(handle), &address))
        return false;
    const bool wait = timeout.count() > 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return false;
    if (wait) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// One thread that carries posts out in order for callers that must not wait.
class LaterPoster {
public:
    ~LaterPoster()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_stopBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(PortHandle target, const PortMessage& message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A peer that takes nothing must not make us hoard its messages.
        if (m_queue.size() >= kMaxQueued)
            m_queue.pop_front();
        m_queue.emplace_back(target, message);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

private:
    static constexpr std::size_t kMaxQueued = 64;

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty() || (m_stopping && std::chrono::steady_clock::now() >= m_stopBy))
                return;
            auto [target, message] = std::move(m_queue.front());
            m_queue.pop_front();
            // On the way out what is left goes only if it goes at once.
            const auto timeout =
                m_stopping ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
            lock.unlock();
            portPost(target, message, timeout);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<PortHandle, PortMessage>> m_queue;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_stopBy;
    std::thread m_thread;
};

std::atomic<std::uint32_t> g_nextTemporary{0};

} // namespace

bool publishWindowName(const std::string& name, PortHandle handle, std::string* error)
{
    const std::string path = namePath(name);
    if (path.empty() || handle == 0) {
        if (error)
            *error = "no runtime directory, or the name is empty or too long";
        return false;
    }
    // Written aside under a fresh name and renamed so a reader never sees half a handle; a
    // fresh name cannot be a FIFO or a link someone left there.
    const std::string temporary =
        path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(g_nextTemporary.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = std::string("cannot write the name: ") + std::strerror(errno);
        return false;
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%" PRIx64 "\n", static_cast<std::uint64_t>(handle));
    const bool written = ::write(fd, text, length) == length;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        if (error)
            *error = std::string("cannot publish the name: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void withdrawWindowName(const std::string& name, PortHandle handle)
{
    const std::string path = namePath(name);
    // If another port has taken the name since, the handles differ and its file stays.
    if (!path.empty() && handle != 0 && readHandle(path) == handle)
        ::unlink(path.c_str());
}

PortHandle findWindow(const std::string& name, std::chrono::milliseconds timeout)
{
    const std::string path = namePath(name);
    if (path.empty())
        return 0;
    const PortHandle handle = readHandle(path);
    return handle != 0 && answers(handle, timeout) ? handle : 0;
}

void postToWindowLater(const std::string& name, const PortMessage& message)
{
    static LaterPoster poster;
    const std::string path = namePath(name);
    const PortHandle handle = path.empty() ? 0 : readHandle(path);
    if (handle != 0)
        poster.add(handle, message);
}

} // namespace platform
