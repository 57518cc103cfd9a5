#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A camera that pushes frames from its own thread between start and stop.
class CameraFeed {
public:
    using FrameSink =
        std::function<void(int width, int height, uint32_t pixelFormat, const void* pixels, size_t length)>;
    using LogSink = std::function<void(const std::string& text)>;
    // Asked on the camera's thread before a frame is decoded or converted; false drops it.
    using FrameWanted = std::function<bool()>;

    virtual ~CameraFeed() = default;
    // False when the camera cannot be opened; status() tells why.
    virtual bool start(FrameSink sink) = 0;
    // Joins the thread; the sink is not called after it returns.
    virtual void stop() = 0;
    virtual int status() const = 0;

    // Set before start; without one every frame is wanted.
    void setFrameWanted(FrameWanted wanted) { m_wanted = std::move(wanted); }

protected:
    bool frameWanted() const { return !m_wanted || m_wanted(); }

private:
    FrameWanted m_wanted;
};

} // namespace platform
