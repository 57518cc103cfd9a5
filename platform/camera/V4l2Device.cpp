#include "V4l2Device.h"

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
    return g_backend ? *g_backend : linuxV4l2Backend();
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
