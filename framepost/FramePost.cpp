#include "FramePost.h"

#include "FrameChannel.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace framepost {
namespace {

std::mutex g_attachMutex;
std::atomic<FrameChannel*> g_channel{nullptr};
bool g_attachTried = false;
std::string g_lastError;

// Attaches on the first call rather than at load, so that a process can choose its object
// names (TAVRIN_FRAMEPOST_NAME) before it uses the channel. After a failure only
// TacamStartCamera, the call a client retries, tries again.
FrameChannel* attach(bool retry)
{
    if (FrameChannel* channel = g_channel.load(std::memory_order_acquire)) {
        return channel;
    }
    std::lock_guard<std::mutex> guard(g_attachMutex);
    if (FrameChannel* channel = g_channel.load(std::memory_order_acquire)) {
        return channel;
    }
    if (g_attachTried && !retry) {
        return nullptr;
    }
    g_attachTried = true;
    ChannelNames names;
    std::string error;
    std::unique_ptr<FrameChannel> channel;
    if (ChannelNames::fromEnvironment(&names, &error)) {
        channel = FrameChannel::open(names, {}, &error);
    }
    if (!channel) {
        // Clients retry every second or so: one line per reason, not one per attempt.
        if (error != g_lastError) {
            std::fprintf(stderr, "FramePost: %s\n", error.c_str());
            g_lastError = error;
        }
        return nullptr;
    }
    g_channel.store(channel.get(), std::memory_order_release);
    return channel.release();
}

FrameChannel* channel()
{
    return attach(false);
}

__attribute__((destructor)) void detach()
{
    std::lock_guard<std::mutex> guard(g_attachMutex);
    delete g_channel.exchange(nullptr);
}

} // namespace
} // namespace framepost

// The exports stay global C functions; what they call lives in framepost.
using namespace framepost;

extern "C" {

bool TacamStartCamera()
{
    FrameChannel* c = channel();
    if (!c) {
        // Like reopening missing handles: the call that gets them back still reports false.
        c = attach(true);
        if (c) {
            c->startCamera();
        }
        return false;
    }
    return c->startCamera();
}

bool TacamStopCamera()
{
    FrameChannel* c = channel();
    return c && c->stopCamera();
}

int TacamCameraStatus()
{
    FrameChannel* c = channel();
    return c ? c->cameraStatus() : 0;
}

int TacamGetBackendStatus()
{
    FrameChannel* c = channel();
    return c ? c->backendStatus() : 0;
}

void TacamSetBackendStatus(int status)
{
    if (FrameChannel* c = channel()) {
        c->setBackendStatus(status);
    }
}

bool TacamAddImage(const void* pixels, uint64_t length, int width, int height, int64_t timestamp)
{
    FrameChannel* c = channel();
    return c && c->addImage(pixels, length, width, height, timestamp);
}

bool TacamGetImage(void* destination, uint64_t* length, int* width, int* height, int64_t* timestamp)
{
    FrameChannel* c = channel();
    return c && c->getImage(destination, length, width, height, timestamp);
}

bool TacamSettingFlagFPS()
{
    FrameChannel* c = channel();
    return c && c->settingFlagFps();
}

int TacamGetFPS()
{
    FrameChannel* c = channel();
    return c ? c->getFps() : kInitialFps;
}

void TacamSetFPS(int fps)
{
    if (FrameChannel* c = channel()) {
        c->setFps(fps);
    }
}

bool TacamGetProcReady()
{
    FrameChannel* c = channel();
    return c && c->getProcReady();
}

void TacamSetProcReady(int ready)
{
    if (FrameChannel* c = channel()) {
        c->setProcReady(ready);
    }
}

uint32_t TacamGetKeepaliveTS()
{
    FrameChannel* c = channel();
    return c ? c->keepalive() : 0;
}

void TacamDebugLog(const char* text)
{
    if (!text) {
        return;
    }
    std::fprintf(stdout, "@@@@ %s\n", text);
    std::fflush(stdout);
}
}
