#include "MediaCaptureClient.h"

#include "FileCamera.h"
#include "V4l2Camera.h"
#include "WideText.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::atomic<McLoggerCallback> g_logger{nullptr};
std::atomic<McSelectModel> g_groupSelector{nullptr};
std::atomic<McSelectModel> g_sourceSelector{nullptr};
std::atomic<McSelectModel> g_formatSelector{nullptr};
std::mutex g_lock;
std::unique_ptr<camera::CameraFeed> g_feed;
std::atomic<int> g_status{kMcStatusIdle};

void logText(const std::string& text)
{
    if (McLoggerCallback logger = g_logger)
        logger(camera::toWide(text).c_str());
}

std::unique_ptr<camera::CameraFeed> makeFeed()
{
    const char* choice = std::getenv("TAVRIN_CAMERA");
    const std::string text = choice ? choice : "";
    const std::string filePrefix = "file:";
    if (text.compare(0, filePrefix.size(), filePrefix) == 0)
        return std::make_unique<camera::FileCamera>(text.substr(filePrefix.size()), 0, logText);
    camera::CameraSelectors selectors{g_groupSelector, g_sourceSelector, g_formatSelector};
    return std::make_unique<camera::V4l2Camera>(camera::currentV4l2Backend(), text, selectors, logText);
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
    const bool started =
        g_feed->start([state, callback](int width, int height, int code, const void* pixels, size_t length) {
            if (callback)
                callback(state, width, height, code, pixels, length);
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
    return g_status;
}
