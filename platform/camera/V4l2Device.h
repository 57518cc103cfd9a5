#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFourccYuyv = fourcc('Y', 'U', 'Y', 'V');
constexpr uint32_t kFourccMjpeg = fourcc('M', 'J', 'P', 'G');
constexpr uint32_t kFourccRgb24 = fourcc('R', 'G', 'B', '3'); // bytes red, green, blue
constexpr uint32_t kFourccBgr24 = fourcc('B', 'G', 'R', '3'); // bytes blue, green, red
constexpr uint32_t kFourccRgb555 = fourcc('R', 'G', 'B', 'O');
constexpr uint32_t kFourccRgb565 = fourcc('R', 'G', 'B', 'P');
constexpr uint32_t kFourccGrey = fourcc('G', 'R', 'E', 'Y');
constexpr uint32_t kFourccNv12 = fourcc('N', 'V', '1', '2');
constexpr uint32_t kFourccAbgr32 = fourcc('A', 'R', '2', '4'); // bytes blue, green, red, alpha
constexpr uint32_t kFourccRgba32 = fourcc('A', 'B', '2', '4'); // bytes red, green, blue, alpha
std::string fourccText(uint32_t code);

// One pixel format, frame size and frame interval a device offers.
struct V4l2Format {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    double fps = 0;
};

// A filled capture buffer lent by the device until it is queued again.
struct V4l2Buffer {
    int index = -1;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// An opened video node; the thin layer over the ioctls.
class V4l2Device {
public:
    virtual ~V4l2Device() = default;
    virtual bool isCapture() const = 0;
    virtual std::string cardName() const = 0;
    virtual std::vector<V4l2Format> formats() = 0;
    // False when the device refuses the format.
    virtual bool setFormat(const V4l2Format& format) = 0;
    virtual bool startStreaming() = 0;
    // 1: a filled buffer is lent in `buffer` until requeue, 0: none within the timeout (or
    // a torn one, already queued again), -1: the device failed.
    virtual int dequeue(V4l2Buffer& buffer, int timeoutMs) = 0;
    // Hands the buffer back for the device to fill; false when the device failed.
    virtual bool requeue(const V4l2Buffer& buffer) = 0;
    virtual void stopStreaming() = 0;
    // The last refusal was EBUSY: another program streams from the node.
    virtual bool deviceBusy() const { return false; }

    // dequeue, a copy into data, requeue: 1 a frame, 0 none within the timeout, -1 failed.
    int readFrame(std::vector<uint8_t>& data, int timeoutMs);
};

// Where video nodes come from: /dev on Linux, recorded devices in tests.
class V4l2Backend {
public:
    virtual ~V4l2Backend() = default;
    // Candidate node paths, in device order.
    virtual std::vector<std::string> nodes() = 0;
    // Null when the node cannot be opened.
    virtual std::unique_ptr<V4l2Device> open(const std::string& path) = 0;
};

V4l2Backend& linuxV4l2Backend();
// The backend cameras use; tests install a recorded one (null restores Linux).
V4l2Backend& currentV4l2Backend();
void setV4l2Backend(V4l2Backend* backend);

// Capture nodes of a backend, in order.
std::vector<std::string> captureNodes(V4l2Backend& backend);

} // namespace platform
