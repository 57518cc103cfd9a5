#pragma once

// One process's attachment to the shared frame region: the region itself, the lock block that
// guards its ring, and this process's handle on the camera event. libFramePost.so keeps one of
// these per process behind its exported functions.

#include "CameraEvent.h"
#include "FrameRegion.h"
#include "SharedObject.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace framepost {

class FrameChannel {
public:
    struct Options {
        // Calendar time in seconds since 1970-01-01 UTC.
        std::function<int64_t()> clock;
        // How long a ring operation waits for the ring lock before it fails.
        std::chrono::milliseconds lockTimeout{1000};
    };

    // Attaches to the region named by `names`, creating and initialising it (under the lock
    // file) when no other process holds it. Null with a reason on failure.
    static std::unique_ptr<FrameChannel> open(const ChannelNames& names, Options options,
                                              std::string* error = nullptr);
    // Leaves the region; the last process to leave removes it.
    ~FrameChannel();
    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    // GUI side.
    bool startCamera();
    bool stopCamera();
    int backendStatus() const;
    bool getImage(void* destination, uint64_t* length, int* width, int* height, int64_t* timestamp);
    void setFps(int fps);
    bool getProcReady();

    // Service side.
    int cameraStatus() const;
    void setBackendStatus(int status);
    bool addImage(const void* pixels, uint64_t length, int width, int height, int64_t timestamp);
    bool settingFlagFps() const;
    int getFps();
    void setProcReady(int ready);
    uint32_t keepalive() const;

    // Drops the event handle and opens the event again by name; true when it is open now.
    bool reopenEvent();
    bool eventOpen() const { return m_event != nullptr; }

private:
    class RingLock;
    FrameChannel(ChannelNames names, Options options);
    bool attachExisting();
    bool createFresh(std::string* error);
    void touchKeepalive();
    int64_t now() const;
    // Puts the ring back into a valid state if anything in it is out of range.
    void repairRing();
    static void reopenAfterFork();

    ChannelNames m_names;
    Options m_options;
    UniqueFd m_regionFd; // holds a shared flock for as long as this process is attached
    UniqueFd m_lockFd;
    Mapping m_regionMap;
    Mapping m_lockMap;
    Region* m_region = nullptr;
    LockBlock* m_lock = nullptr;
    std::unique_ptr<CameraEvent> m_event;
};

} // namespace framepost
