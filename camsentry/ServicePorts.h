#pragma once

// What the camera service talks to: the service side of the frame channel, the capture
// library and the clock. The program wires in libFramePost, libCapturon and the real clock;
// tests put fakes in their place.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace camsentry {

// Receives an accepted frame: pixels, length in bytes, width, height, capture time (0 = now).
using FrameSink = bool (*)(const void* pixels, uint64_t length, int width, int height, int64_t timestamp);
// The capture library's one-shot frame callback.
using FrameCallback = void (*)(const void* pixels, uint64_t size, int width, int height,
                               int64_t captureTimeMs);

class FrameChannelPort {
public:
    virtual ~FrameChannelPort() = default;

    // The camera event tells the GUI side that the service is present; only the service
    // creates it, and closing it removes its name.
    virtual bool createEvent(std::string* error) = 0;
    virtual void resetEvent() = 0;
    virtual void closeEvent() = 0;

    virtual uint32_t keepaliveTime() = 0;
    virtual void setBackendStatus(int status) = 0;
    virtual bool fpsChanged() = 0;
    // Clears the changed flag and returns the wanted frame rate.
    virtual int takeFps() = 0;
    virtual int cameraRequest() = 0;
    virtual void setProcReady(int ready) = 0;
    virtual FrameSink frameSink() = 0;
};

class CaptureLibrary {
public:
    virtual ~CaptureLibrary() = default;
    virtual void configCamera(int index, int value) = 0;
    virtual int getConfig(int index) = 0;
    virtual std::string getConfigText(int index) = 0;
    virtual int cameraStatus() = 0;
    virtual void registerCallback(FrameCallback callback) = 0;
    virtual bool startPipeline() = 0;
    virtual void stopPipeline() = 0;
};

class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    // Calendar time in seconds since 1970-01-01 UTC.
    virtual int64_t nowSeconds() = 0;
    // Waits the given time, or less once wakeAll() has been called and `cancelled` holds.
    virtual void waitFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) = 0;
    virtual void wakeAll() = 0;
};

// Lines for standard output and standard error; each text is written whole, as given.
class Console {
public:
    virtual ~Console() = default;
    virtual void out(const std::string& text) = 0;
    virtual void err(const std::string& text) = 0;
};

// Start and stop of capture as the control thread sees them.
class CaptureControl {
public:
    virtual ~CaptureControl() = default;
    virtual bool startCapture(FrameSink sink) = 0;
    virtual void stopCapture() = 0;
    // Capture waits because another program uses the camera.
    virtual bool standingAside() const { return false; }
};

} // namespace camsentry
