#include "V4l2Device.h"

#include "WatchedV4l2Backend.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {
V4l2Backend* g_backend = nullptr;
} // namespace

std::string fourccText(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text.push_back(static_cast<char>((code >> (8 * i)) & 0xff));
    return text;
}

int V4l2Device::readFrame(std::vector<uint8_t>& data, int timeoutMs)
{
    V4l2Buffer buffer;
    const int got = dequeue(buffer, timeoutMs);
    if (got != 1)
        return got;
    data.assign(buffer.data, buffer.data + buffer.size);
    return requeue(buffer) ? 1 : -1;
}

V4l2Backend& currentV4l2Backend()
{
    // Every open this process makes goes through the device watch's count, so none of them
    // (the camera reset's probe included) is taken for another program's. Wrappers are kept:
    // a camera may still refer to one after the backend changed.
    static std::mutex lock;
    static auto* wrappers = new std::map<V4l2Backend*, std::unique_ptr<WatchedV4l2Backend>>();
    V4l2Backend* inner = g_backend ? g_backend : &linuxV4l2Backend();
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<WatchedV4l2Backend>& wrapper = (*wrappers)[inner];
    if (!wrapper)
        wrapper = std::make_unique<WatchedV4l2Backend>(*inner, deviceUseWatch());
    return *wrapper;
}

void setV4l2Backend(V4l2Backend* backend)
{
    g_backend = backend;
}

std::vector<std::string> captureNodes(V4l2Backend& backend)
{
    std::vector<std::string> result;
    for (const std::string& path : backend.nodes()) {
        std::unique_ptr<V4l2Device> device = backend.open(path);
        if (device && device->isCapture())
            result.push_back(path);
    }
    return result;
}

} // namespace platform
