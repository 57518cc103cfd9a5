#pragma once

// Notices other programs opening the camera node we stream from, so we can step aside: a video
// call cannot set a format or start streaming while we hold the device.
//
// inotify reports every open and close of a node without saying by whom, so this process
// counts its own: each open or close it is about to make is noted first, and the next event
// of that kind is taken as ours. Whatever is left over belongs to another program.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class DeviceUseWatch {
public:
    DeviceUseWatch();
    ~DeviceUseWatch();
    DeviceUseWatch(const DeviceUseWatch&) = delete;
    DeviceUseWatch& operator=(const DeviceUseWatch&) = delete;

    // Starts watching a node (idempotent). False when inotify refuses it; sharing then stays off.
    bool watch(const std::string& path);

    // To be called right before this process opens or closes the node; ignored for nodes not
    // watched, whose events we never see. A failed open takes its note back.
    void noteOwnOpen(const std::string& path);
    void noteOwnOpenFailed(const std::string& path);
    void noteOwnClose(const std::string& path);

    // Descriptors other programs opened since the watch began and still hold.
    int otherHolders(const std::string& path) const;
    bool anyOtherHolders() const;

    // Called on the watch thread when another program opens the node. One listener per node,
    // the last one set; clearing it (only when `owner` set it) waits for a call in progress to
    // end, so the owner may go away afterwards.
    using Listener = std::function<void()>;
    void setListener(const std::string& path, const void* owner, Listener listener);
    void clearListener(const std::string& path, const void* owner);

    // Waits until every event that happened before this call has been counted (tests, and
    // callers that must know the state after their own close).
    bool sync(int timeoutMs);

private:
    struct Node {
        int watchDescriptor = -1;
        int ownOpensPending = 0;
        int ownClosesPending = 0;
        int others = 0;
        const void* owner = nullptr;
        Listener listener;
    };

    void run();
    void handle(int watchDescriptor, uint32_t mask);

    int m_inotify = -1;
    int m_wakeFd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_synced;
    uint64_t m_syncRequested = 0;
    uint64_t m_syncDone = 0;
    std::mutex m_callMutex; // held while a listener runs
    std::map<std::string, Node> m_nodes;
    std::thread m_thread;
};

// The watch of this process's camera client. Never destroyed: cameras may stop during exit.
DeviceUseWatch& deviceUseWatch();

// Whether the camera steps aside for other programs; TAVRIN_CAMERA_SHARE=0 keeps it.
constexpr const char* kCameraShareVariable = "TAVRIN_CAMERA_SHARE";
bool cameraSharingEnabled();

} // namespace platform
