#include "FrameChannel.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace framepost {

namespace {

// The flags, counters and indices are read by one process while the other writes them.
template <typename T> T load(const T& value)
{
    return __atomic_load_n(&value, __ATOMIC_RELAXED);
}

template <typename T, typename U> void store(T& target, U value)
{
    __atomic_store_n(&target, static_cast<T>(value), __ATOMIC_RELAXED);
}

// Channels alive in this process. A forked child gets copies of their descriptors, which
// share the parent's flock; it needs locks of its own or its exit would release the parent's.
std::mutex g_registryMutex;
std::vector<FrameChannel*> g_registry;
std::once_flag g_atforkOnce;

uint32_t newPairing()
{
    uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
        value = static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(::getpid() << 16);
    }
    return value | 1; // never 0, which a zeroed block would match
}

bool initRobustMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    const bool ok = pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// Opens the file whose flock() serialises creation and removal, and takes that lock; invalid
// with a reason when the file cannot be had or is not a plain file of ours.
UniqueFd takeCreationLock(const std::string& path, int createFlag, std::string* reason)
{
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | createFlag, 0600));
    struct stat st {};
    if (!fd) {
        *reason = errnoText("cannot open " + path);
    } else if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        *reason = path + " belongs to someone else";
        fd.reset();
    } else if (!lockFile(fd.get(), LOCK_EX)) {
        *reason = errnoText("cannot lock " + path);
        fd.reset();
    }
    return fd;
}

} // namespace

// Holds the ring lock for one operation. A holder that died leaves the ring possibly half
// updated: the lock is taken over, marked consistent and the ring repaired.
class FrameChannel::RingLock {
public:
    explicit RingLock(FrameChannel& channel) : m_channel(channel)
    {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        const auto timeout = std::max<int64_t>(0, channel.m_options.lockTimeout.count());
        deadline.tv_sec += static_cast<time_t>(timeout / 1000);
        deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        pthread_mutex_t* mutex = &channel.m_lock->mutex;
        int rc;
        do {
            rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
        } while (rc == EINTR);
        if (rc == EOWNERDEAD) {
            pthread_mutex_consistent(mutex);
            rc = 0;
        }
        m_held = rc == 0;
        if (m_held) {
            channel.repairRing();
        }
    }
    ~RingLock()
    {
        if (m_held) {
            pthread_mutex_unlock(&m_channel.m_lock->mutex);
        }
    }
    RingLock(const RingLock&) = delete;
    RingLock& operator=(const RingLock&) = delete;

    explicit operator bool() const { return m_held; }

private:
    FrameChannel& m_channel;
    bool m_held = false;
};

FrameChannel::FrameChannel(ChannelNames names, Options options)
    : m_names(std::move(names)), m_options(std::move(options))
{
    if (!m_options.clock) {
        m_options.clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    }
}

std::unique_ptr<FrameChannel> FrameChannel::open(const ChannelNames& names, Options options,
                                                 std::string* error)
{
    std::call_once(g_atforkOnce, [] {
        pthread_atfork([] { g_registryMutex.lock(); }, [] { g_registryMutex.unlock(); },
                       [] {
                           reopenAfterFork();
                           g_registryMutex.unlock();
                       });
    });

    // Declared before the creation lock: a channel that failed to attach is destroyed only
    // after the lock is released.
    std::unique_ptr<FrameChannel> channel(new FrameChannel(names, std::move(options)));
    std::string reason;
    {
        const UniqueFd creationLock = takeCreationLock(names.lockFile, O_CREAT, &reason);
        if (creationLock && !channel->attachExisting()) {
            channel->createFresh(&reason);
        }
    }
    if (!channel->m_region) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    channel->reopenEvent();
    std::lock_guard<std::mutex> guard(g_registryMutex);
    g_registry.push_back(channel.get());
    return channel;
}

bool FrameChannel::attachExisting()
{
    UniqueFd regionFd = openSharedObject(m_names.region);
    if (!regionFd) {
        return false;
    }
    // Nobody attached: whatever is there was left behind by processes that have ended, and a
    // process that attaches first must see a fresh region.
    if (lockFile(regionFd.get(), LOCK_EX | LOCK_NB)) {
        return false;
    }
    UniqueFd lockFd = openSharedObject(m_names.lock);
    Mapping regionMap;
    Mapping lockMap;
    if (!lockFd || !isPrivateObject(regionFd.get(), sizeof(Region)) ||
        !isPrivateObject(lockFd.get(), sizeof(LockBlock)) || !regionMap.map(regionFd.get(), sizeof(Region)) ||
        !lockMap.map(lockFd.get(), sizeof(LockBlock))) {
        return false;
    }
    const auto* region = static_cast<const Region*>(regionMap.data());
    const auto* lock = static_cast<const LockBlock*>(lockMap.data());
    if (region->magic != kMagic || region->version != kLayoutVersion || lock->magic != kMagic ||
        lock->version != kLayoutVersion || lock->pairing != region->pairing ||
        !lockFile(regionFd.get(), LOCK_SH | LOCK_NB)) {
        return false;
    }
    m_regionFd = std::move(regionFd);
    m_lockFd = std::move(lockFd);
    m_regionMap = std::move(regionMap);
    m_lockMap = std::move(lockMap);
    m_region = static_cast<Region*>(m_regionMap.data());
    m_lock = static_cast<LockBlock*>(m_lockMap.data());
    return true;
}

bool FrameChannel::createFresh(std::string* error)
{
    UniqueFd regionFd = createSharedObject(m_names.region, sizeof(Region), error);
    if (!regionFd) {
        return false;
    }
    UniqueFd lockFd = createSharedObject(m_names.lock, sizeof(LockBlock), error);
    Mapping regionMap;
    Mapping lockMap;
    if (lockFd &&
        (!regionMap.map(regionFd.get(), sizeof(Region)) || !lockMap.map(lockFd.get(), sizeof(LockBlock)))) {
        *error = errnoText("cannot map " + m_names.region);
    }
    auto* lock = static_cast<LockBlock*>(lockMap.data());
    if (lock && !initRobustMutex(&lock->mutex)) {
        *error = "cannot initialise the ring lock";
        lock = nullptr;
    }
    if (lock && !lockFile(regionFd.get(), LOCK_SH)) {
        *error = errnoText("cannot lock " + m_names.region);
        lock = nullptr;
    }
    if (!lock) {
        ::shm_unlink(m_names.region.c_str());
        ::shm_unlink(m_names.lock.c_str());
        return false;
    }

    // Everything but these starts as zero bytes.
    auto* region = static_cast<Region*>(regionMap.data());
    region->wantedFps = kInitialFps;
    region->capacity = kSlotCount;
    region->slotTableRef = kSlotTableOffset;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        region->slots[slot].bufferRef = imageBufferOffset(slot);
    }
    const uint32_t pairing = newPairing();
    region->version = kLayoutVersion;
    region->pairing = pairing;
    lock->version = kLayoutVersion;
    lock->pairing = pairing;
    // Magic words last: a creator that dies half-way leaves objects nobody takes for valid.
    __atomic_store_n(&lock->magic, kMagic, __ATOMIC_RELEASE);
    __atomic_store_n(&region->magic, kMagic, __ATOMIC_RELEASE);

    m_regionFd = std::move(regionFd);
    m_lockFd = std::move(lockFd);
    m_regionMap = std::move(regionMap);
    m_lockMap = std::move(lockMap);
    m_region = region;
    m_lock = lock;
    return true;
}

FrameChannel::~FrameChannel()
{
    {
        std::lock_guard<std::mutex> guard(g_registryMutex);
        g_registry.erase(std::remove(g_registry.begin(), g_registry.end(), this), g_registry.end());
    }
    m_event.reset();
    if (m_regionFd) {
        // Under the creation lock so that nobody attaches between the test and the removal.
        std::string ignored;
        const UniqueFd creationLock = takeCreationLock(m_names.lockFile, 0, &ignored);
        if (creationLock && lockFile(m_regionFd.get(), LOCK_EX | LOCK_NB)) {
            unlinkIfSame(m_names.region, m_regionFd.get());
            unlinkIfSame(m_names.lock, m_lockFd.get());
        }
    }
    m_regionMap.reset();
    m_lockMap.reset();
    m_regionFd.reset();
}

void FrameChannel::reopenAfterFork()
{
    for (FrameChannel* channel : g_registry) {
        // A new open file description of the same object, so the child's lock is its own.
        const std::string path = "/proc/self/fd/" + std::to_string(channel->m_regionFd.get());
        UniqueFd own(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (own && lockFile(own.get(), LOCK_SH | LOCK_NB)) {
            channel->m_regionFd = std::move(own);
        }
    }
}

int64_t FrameChannel::now() const
{
    return m_options.clock();
}

void FrameChannel::touchKeepalive()
{
    store(m_region->keepalive, static_cast<uint32_t>(now()));
}

bool FrameChannel::reopenEvent()
{
    m_event.reset();
    m_event = CameraEvent::open(m_names);
    return m_event != nullptr;
}

bool FrameChannel::startCamera()
{
    store(m_region->cameraRequest, kCameraRequestStart);
    touchKeepalive();
    // A restarted service has a new event; setting the old one would tell nobody.
    if (m_event && m_event->current()) {
        return m_event->set();
    }
    reopenEvent();
    return false;
}

bool FrameChannel::stopCamera()
{
    store(m_region->cameraRequest, kCameraRequestStop);
    touchKeepalive();
    if (m_event && !m_event->current()) {
        reopenEvent();
    }
    if (!m_event) {
        return false;
    }
    const bool signalled = m_event->set();
    RingLock lock(*this);
    if (lock) {
        store(m_region->full, kFlagClear);
        store(m_region->readIndex, load(m_region->writeIndex));
    }
    return signalled;
}

int FrameChannel::backendStatus() const
{
    return load(m_region->backendStatus);
}

void FrameChannel::setBackendStatus(int status)
{
    store(m_region->backendStatus, status);
}

int FrameChannel::cameraStatus() const
{
    return load(m_region->cameraRequest);
}

bool FrameChannel::addImage(const void* pixels, uint64_t length, int width, int height, int64_t timestamp)
{
    if (!pixels || width < 0 || height < 0 || length > kFrameBufferSize) {
        return false;
    }
    if (load(m_region->full)) {
        return false;
    }
    RingLock lock(*this);
    if (!lock) {
        return false;
    }
    Region& r = *m_region;
    const int capacity = static_cast<int>(r.capacity);
    if (load(r.full)) {
        // Another producer filled the ring since the check above: the oldest frame gives way.
        store(r.full, kFlagClear);
        store(r.readIndex, (r.readIndex + 1) % capacity);
    }
    // Header and pixels first, the write index after: a frame is readable only when complete,
    // even if this process dies half-way through the copy.
    const int slot = r.writeIndex;
    SlotEntry& entry = r.slots[slot];
    entry.length = length;
    entry.width = width;
    entry.height = height;
    entry.timestamp = timestamp != 0 ? timestamp : now();
    std::memcpy(reinterpret_cast<uint8_t*>(m_region) + entry.bufferRef, pixels, length);
    const int next = (slot + 1) % capacity;
    store(r.writeIndex, next);
    if (next == r.readIndex) {
        store(r.full, kFlagSet);
    }
    return true;
}

bool FrameChannel::getImage(void* destination, uint64_t* length, int* width, int* height, int64_t* timestamp)
{
    if (!destination || !length || !width || !height || !timestamp) {
        return false;
    }
    touchKeepalive();
    RingLock lock(*this);
    if (!lock) {
        return false;
    }
    Region& r = *m_region;
    if (!load(r.full) && r.readIndex == r.writeIndex) {
        return false;
    }
    const int slot = r.readIndex;
    const SlotEntry& entry = r.slots[slot];
    std::memcpy(destination, reinterpret_cast<const uint8_t*>(m_region) + entry.bufferRef, entry.length);
    *length = entry.length;
    *width = entry.width;
    *height = entry.height;
    *timestamp = entry.timestamp;
    store(r.full, kFlagClear);
    store(r.readIndex, (slot + 1) % static_cast<int>(r.capacity));
    return true;
}

void FrameChannel::repairRing()
{
    Region& r = *m_region;
    bool valid = r.capacity == kSlotCount && r.slotTableRef == kSlotTableOffset && r.readIndex >= 0 &&
                 r.readIndex < kSlotCount && r.writeIndex >= 0 && r.writeIndex < kSlotCount &&
                 r.full <= kFlagSet && (r.full == kFlagClear || r.readIndex == r.writeIndex);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        valid = valid && r.slots[slot].bufferRef == imageBufferOffset(slot) &&
                r.slots[slot].length <= kFrameBufferSize;
    }
    if (valid) {
        return;
    }
    // The frames in it cannot be trusted: start again with an empty ring.
    r.capacity = kSlotCount;
    r.slotTableRef = kSlotTableOffset;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        r.slots[slot] = SlotEntry{imageBufferOffset(slot), 0, 0, 0, 0};
    }
    store(r.full, kFlagClear);
    store(r.readIndex, 0);
    store(r.writeIndex, 0);
}

bool FrameChannel::settingFlagFps() const
{
    return load(m_region->fpsChanged) != kFlagClear;
}

int FrameChannel::getFps()
{
    store(m_region->fpsChanged, kFlagClear);
    return load(m_region->wantedFps);
}

void FrameChannel::setFps(int fps)
{
    touchKeepalive();
    store(m_region->wantedFps, fps);
    store(m_region->fpsChanged, kFlagSet);
}

bool FrameChannel::getProcReady()
{
    touchKeepalive();
    // One step: a "ready" the service sets between a read and a clear would be lost.
    return __atomic_exchange_n(&m_region->procReady, kFlagClear, __ATOMIC_ACQ_REL) != kFlagClear;
}

void FrameChannel::setProcReady(int ready)
{
    store(m_region->procReady, ready != 0 ? kFlagSet : kFlagClear);
}

uint32_t FrameChannel::keepalive() const
{
    return load(m_region->keepalive);
}

} // namespace framepost
