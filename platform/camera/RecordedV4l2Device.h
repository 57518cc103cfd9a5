#pragma once

#include "V4l2Device.h"

#include <functional>
#include <map>
#include <mutex>

namespace platform {

// Format lines as "v4l2-ctl --list-formats-ext" prints them, one entry per frame interval.
std::vector<V4l2Format> parseV4l2CtlFormats(const std::string& listing);

// A camera node replayed from a recording, for tests on machines without cameras. When the
// path names a file, each opened device holds it open, so the opens show in inotify.
struct RecordedNode {
    std::string path;
    std::string card;
    bool capture = true;
    std::string formatListing;
    bool refuseFormat = false;
    bool refuseStreaming = false;
    // Bytes of one frame in the chosen format; empty means no frame ever arrives.
    std::function<std::vector<uint8_t>(const V4l2Format&)> frame;
    // Instead of frame: bytes that stay put, lent without a copy as a device's buffer is.
    std::function<const std::vector<uint8_t>*(const V4l2Format&)> lentFrame;
    // readFrame fails with an error after this many frames (negative: never).
    int failAfterFrames = -1;
    // Another program streams from it: the format is refused with EBUSY.
    bool busy = false;
};

class RecordedV4l2Backend : public V4l2Backend {
public:
    explicit RecordedV4l2Backend(std::vector<RecordedNode> nodes) : m_nodes(std::move(nodes)) {}

    std::vector<std::string> nodes() override;
    std::unique_ptr<V4l2Device> open(const std::string& path) override;

    // What the last opened device of a node was set to.
    V4l2Format chosenFormat(const std::string& path) const;
    // Frames the node's devices have handed out so far.
    int framesDelivered(const std::string& path) const;

private:
    friend class RecordedV4l2Device;
    mutable std::mutex m_lock;
    std::vector<RecordedNode> m_nodes;
    std::map<std::string, V4l2Format> m_chosen;
    std::map<std::string, int> m_reads;
};

} // namespace platform
