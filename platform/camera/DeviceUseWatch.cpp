/*
 * Turns inotify events into a count, for each node, of descriptors held by other programs. One
 * thread runs the loop: handle() uses up the notes left by the noteOwn calls, counts what remains,
 * corrects it from /proc after a close and calls the listener. An eventfd wakes the thread for
 * sync() and for the destructor, which both speak to it through m_syncRequested. m_mutex guards
 * the nodes and the sync counters. m_callMutex is held while a listener runs and is taken before
 * m_mutex, never after it.
 */
#include "DeviceUseWatch.h"

#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// Descriptors other processes we may look into hold on the node; -1 without /proc. Processes of
// other users are hidden from us and count as not holding it.
int holdersInProc(const std::string& path)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return -1;
    const std::string self = std::to_string(::getpid());
    int count = 0;
    while (const dirent* process = ::readdir(proc)) {
        const std::string pid = process->d_name;
        // Only names made of digits are processes, and our own descriptors must not count as
        // another program's.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        const std::string fdDir = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        // The process may also have ended since it was listed.
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char target[PATH_MAX];
            const std::string link = fdDir + "/" + fd->d_name;
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
            // readlink adds no terminating zero, so the length decides first: "/dev/video0" has 11
            // characters and cannot match "/dev/video10" with 12.
            if (length > 0 && static_cast<size_t>(length) == path.size() &&
                path.compare(0, path.size(), target, length) == 0)
                ++count;
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return count;
}

// A close gives one of the two, depending on whether the descriptor was open for writing.
constexpr uint32_t kCloseEvents = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;
constexpr uint32_t kWatchedEvents = IN_OPEN | kCloseEvents | IN_DELETE_SELF;
} // namespace

DeviceUseWatch::DeviceUseWatch()
{
    // Non-blocking, so that the read loop in run() ends once the queue is empty.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread exists only when both descriptors do; watch() and sync() take a missing thread as
    // failure.
    if (m_inotify >= 0 && m_wakeFd >= 0)
        m_thread = std::thread(&DeviceUseWatch::run, this);
}

DeviceUseWatch::~DeviceUseWatch()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_syncRequested = ~uint64_t(0); // the thread's signal to end
        }
        // Written after the request is set, so the woken thread is sure to find it.
        const uint64_t one = 1;
        (void)::write(m_wakeFd, &one, sizeof one);
        // The thread polls both descriptors, so it has to end before they are closed.
        m_thread.join();
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool DeviceUseWatch::watch(const std::string& path)
{
    if (!m_thread.joinable())
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    Node& node = m_nodes[path];
    // An entry alone does not mean a watch: setListener() may have made it, or the node may have
    // gone. In both cases the descriptor is -1 and the watch is added now.
    if (node.watchDescriptor >= 0)
        return true;
    node.watchDescriptor = inotify_add_watch(m_inotify, path.c_str(), kWatchedEvents);
    return node.watchDescriptor >= 0;
}

void DeviceUseWatch::noteOwnOpen(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_nodes.find(path);
    // A note for an unwatched node would never be used up by an event and would later hide another
    // program's open.
    if (it != m_nodes.end() && it->second.watchDescriptor >= 0)
        ++it->second.ownOpensPending;
}

void DeviceUseWatch::noteOwnOpenFailed(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_nodes.find(path);
    // The count may already be back at zero if the node went away between the note and the
    // failure.
    if (it != m_nodes.end() && it->second.ownOpensPending > 0)
        --it->second.ownOpensPending;
}

void DeviceUseWatch::noteOwnClose(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_nodes.find(path);
    if (it != m_nodes.end() && it->second.watchDescriptor >= 0)
        ++it->second.ownClosesPending;
}

int DeviceUseWatch::otherHolders(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_nodes.find(path);
    return it == m_nodes.end() ? 0 : it->second.others;
}

bool DeviceUseWatch::anyOtherHolders() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::any_of(m_nodes.begin(), m_nodes.end(),
                       [](const auto& entry) { return entry.second.others > 0; });
}

void DeviceUseWatch::setListener(const std::string& path, const void* owner, Listener listener)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // This may create an entry with no watch; the listener is called only once watch() has
    // succeeded too.
    Node& node = m_nodes[path];
    node.owner = owner;
    node.listener = std::move(listener);
}

void DeviceUseWatch::clearListener(const std::string& path, const void* owner)
{
    // Waits for a running listener to end, so a listener must not call this itself: it would wait
    // for its own return.
    std::lock_guard<std::mutex> call(m_callMutex);
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_nodes.find(path);
    // If a new owner has set its listener meanwhile, a late call from the old one leaves it in
    // place.
    if (it != m_nodes.end() && it->second.owner == owner) {
        it->second.owner = nullptr;
        it->second.listener = nullptr;
    }
}

bool DeviceUseWatch::sync(int timeoutMs)
{
    if (!m_thread.joinable())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each caller waits for its own number. Callers holding 3 and 4 are both answered when
    // m_syncDone reaches 4.
    const uint64_t ticket = ++m_syncRequested;
    const uint64_t one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
    // The wait lets go of m_mutex, which the thread needs for counting. On timeout the result is
    // false.
    return m_synced.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_syncDone >= ticket; });
}

void DeviceUseWatch::handle(int watchDescriptor, uint32_t mask)
{
    bool otherOpened = false;
    bool recount = false;
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const auto& entry) {
            return entry.second.watchDescriptor == watchDescriptor;
        });
        // Reached, for example, by the IN_IGNORED that follows IN_DELETE_SELF: the first event has
        // already set the descriptor to -1.
        if (it == m_nodes.end())
            return;
        Node& node = it->second;
        if (mask & (IN_IGNORED | IN_DELETE_SELF)) {
            // The node went (camera unplugged): whoever held it holds it no longer.
            node.watchDescriptor = -1;
            // The events these notes wait for will not come any more. Left over, they would
            // swallow foreign events after a new watch() on the same path.
            node.ownOpensPending = 0;
            node.ownClosesPending = 0;
            node.others = 0;
            return;
        }
        if (mask & IN_OPEN) {
            if (node.ownOpensPending > 0) {
                --node.ownOpensPending;
            } else {
                ++node.others;
                otherOpened = static_cast<bool>(node.listener);
                path = it->first;
            }
        }
        if (mask & kCloseEvents) {
            // Our own close is taken first: with one note pending and others at 1, the close uses
            // the note, others stays 1, and /proc is asked to confirm it.
            if (node.ownClosesPending > 0)
                --node.ownClosesPending;
            else if (node.others > 0)
                --node.others; // closes of descriptors opened before we watched are not counted
            // inotify merges equal events that follow each other unread, so counting alone may
            // leave a holder that is gone: ask /proc who still holds the node.
            recount = node.others > 0;
            path = it->first;
        }
    }
    if (recount) {
        // Walking /proc is slow, so it is done without m_mutex and does not hold up the threads
        // that note their own opens.
        const int holders = holdersInProc(path);
        if (holders >= 0) {
            std::lock_guard<std::mutex> guard(m_mutex);
            // The scan may only lower the count: 2 counted and 1 found gives 1. With 1 counted and
            // 3 found it stays 1, as /proc also shows descriptors opened before the watch began.
            m_nodes[path].others = std::min(m_nodes[path].others, holders);
        }
    }
    if (!otherOpened)
        return;
    // Taken before the listener is looked up again, so a listener cleared meanwhile is not called.
    std::lock_guard<std::mutex> call(m_callMutex);
    Listener listener;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        listener = m_nodes[path].listener;
    }
    // Called on a copy and without m_mutex, so the listener may ask for counts or note an open or
    // close.
    if (listener)
        listener();
}

void DeviceUseWatch::run()
{
    // Events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // After an interrupted poll the loop goes on: revents are still 0 and the inotify read
        // takes whatever is there.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        uint64_t requested = 0;
        if (fds[1].revents & POLLIN) {
            // Reading sets the eventfd back to zero. Several requests may share one wake-up, since
            // the newest number covers the earlier ones.
            uint64_t count = 0;
            (void)::read(m_wakeFd, &count, sizeof count);
            std::lock_guard<std::mutex> guard(m_mutex);
            requested = m_syncRequested;
            if (requested == ~uint64_t(0))
                return;
        }
        // Everything queued before a sync request is read before it is answered.
        for (;;) {
            const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                handle(event->wd, event->mask);
                // A name of event->len bytes may follow the fixed part, so the step differs from
                // event to event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (requested != 0) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_syncDone = std::max(m_syncDone, requested);
            m_synced.notify_all();
        }
    }
}

DeviceUseWatch& deviceUseWatch()
{
    static DeviceUseWatch* watch = new DeviceUseWatch();
    return *watch;
}

bool cameraSharingEnabled()
{
    const char* value = std::getenv(kCameraShareVariable);
    // Only the exact text "0" turns sharing off; an unset variable, or a value such as "00",
    // leaves it on.
    return !(value && std::strcmp(value, "0") == 0);
}

} // namespace platform
