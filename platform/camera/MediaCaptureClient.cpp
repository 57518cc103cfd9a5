#include "MediaCaptureClient.h"

#include "DeviceUseWatch.h"
#include "FileCamera.h"
#include "V4l2Camera.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::atomic<McLoggerCallback> g_logger{nullptr};
std::atomic<McSelectModel> g_groupSelector{nullptr};
std::atomic<McSelectModel> g_sourceSelector{nullptr};
std::atomic<McSelectModel> g_formatSelector{nullptr};
std::mutex g_lock;
std::unique_ptr<CameraFeed> g_feed;
std::atomic<int> g_status{kMcStatusIdle};

void logText(const std::string& text)
{
    if (McLoggerCallback logger = g_logger)
        logger(text.c_str());
}

std::unique_ptr<CameraFeed> makeFeed()
{
    const char* choice = std::getenv(kCameraChoiceVariable);
    const std::string text = choice ? choice : "";
    if (text.compare(0, kFileCameraPrefix.size(), kFileCameraPrefix) == 0)
        return std::make_unique<FileCamera>(text.substr(kFileCameraPrefix.size()), 0, logText);
    CameraSelectors selectors{g_groupSelector, g_sourceSelector, g_formatSelector};
    return std::make_unique<V4l2Camera>(currentV4l2Backend(), text, selectors, logText);
}

} // namespace

void SetLoggerCallback(McLoggerCallback callback)
{
    g_logger = callback;
}

void SetSelectFrameSourceGroupModel(McSelectModel selector)
{
    g_groupSelector = selector;
}

void SetSelectFrameSourceInfoModel(McSelectModel selector)
{
    g_sourceSelector = selector;
}

void SetSelectFrameFormatModel(McSelectModel selector)
{
    g_formatSelector = selector;
}

int InitScenario(int scenario, void* state, McFrameCallback callback, int reserved)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_feed)
        g_feed->stop();
    g_feed = makeFeed();
    const bool started = g_feed->start(
        [state, callback](int width, int height, uint32_t pixelFormat, const void* pixels, size_t length) {
            if (callback)
                callback(state, width, height, pixelFormat, pixels, length);
        });
    g_status = g_feed->status();
    return started ? 1 : 0;
}

void FinitScenario()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_feed)
        g_feed->stop();
    g_feed.reset();
    g_status = kMcStatusIdle;
}

int GetMCStatus()
{
    // The feed may have lost its camera since it started.
    std::unique_lock<std::mutex> guard(g_lock, std::try_to_lock);
    if (guard.owns_lock() && g_feed)
        g_status = g_feed->status();
    // While another program holds the camera we stay aside, with or without a feed.
    if (g_status != kMcStatusOpen && cameraSharingEnabled() && deviceUseWatch().anyOtherHolders())
        return kMcStatusInUse;
    return g_status;
}

} // namespace platform
