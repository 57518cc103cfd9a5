#include "MediaCaptureClient.h"

#include "DeviceUseWatch.h"
#include "FileCameraLibrary.h"
#include "V4l2Camera.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::atomic<McLoggerCallback> g_logger{nullptr};
std::atomic<McSelectModel> g_groupSelector{nullptr};
std::atomic<McSelectModel> g_sourceSelector{nullptr};
std::atomic<McSelectModel> g_formatSelector{nullptr};
std::mutex g_lock;
McFrameWish g_wish; // under g_lock
std::unique_ptr<CameraFeed> g_feed;
std::atomic<int> g_status{kMcStatusIdle};

void logText(const std::string& text)
{
    if (McLoggerCallback logger = g_logger)
        logger(text.c_str());
}

void logCText(const char* text)
{
    logText(text);
}

// Where the loader would look for a library this code depends on: our own object's run path
// ($ORIGIN, the application directory), LD_LIBRARY_PATH and the system's. Asked for explicitly,
// because a dlopen intercepted by a sanitizer searches from the sanitizer's object instead.
std::vector<std::string> librarySearchPath()
{
    std::vector<std::string> directories;
    Dl_info self{};
    void* handle = nullptr;
    if (::dladdr(reinterpret_cast<void*>(&librarySearchPath), &self) && self.dli_fname)
        handle = ::dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        handle = ::dlopen(nullptr, RTLD_LAZY); // linked into the program itself
    Dl_serinfo size{};
    if (handle && ::dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (::dlinfo(handle, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                directories.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    if (handle)
        ::dlclose(handle);
    return directories;
}

void* openFileCameraLibrary()
{
    for (const std::string& directory : librarySearchPath()) {
        const std::string path = directory + "/" + kFileCameraLibrary;
        if (::access(path.c_str(), R_OK) == 0)
            return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return ::dlopen(kFileCameraLibrary, RTLD_NOW | RTLD_LOCAL);
}

// The file camera brings the image and video libraries with it, so it is loaded only when asked
// for. It stays loaded.
CreateFileCameraFunction fileCameraFactory()
{
    static void* library = nullptr;
    if (!library)
        library = openFileCameraLibrary();
    if (!library) {
        const char* error = ::dlerror();
        logText(std::string("file camera unavailable: ") + (error ? error : kFileCameraLibrary));
        return nullptr;
    }
    auto create = reinterpret_cast<CreateFileCameraFunction>(::dlsym(library, kCreateFileCameraSymbol));
    if (!create)
        logText(std::string("file camera unavailable: ") + kFileCameraLibrary + " lacks " +
                kCreateFileCameraSymbol);
    return create;
}

// Stands in for a file camera that could not be loaded.
class MissingCamera : public CameraFeed {
public:
    bool start(FrameSink) override { return false; }
    void stop() override {}
    int status() const override { return kMcStatusNoCamera; }
};

std::unique_ptr<CameraFeed> makeFeed(const McFrameWish& wish)
{
    const char* choice = std::getenv(kCameraChoiceVariable);
    const std::string text = choice ? choice : "";
    if (text.compare(0, kFileCameraPrefix.size(), kFileCameraPrefix) == 0) {
        CreateFileCameraFunction create = fileCameraFactory();
        CameraFeed* feed =
            create ? create(text.substr(kFileCameraPrefix.size()).c_str(), logCText, wish.pixelFormat)
                   : nullptr;
        return feed ? std::unique_ptr<CameraFeed>(feed) : std::make_unique<MissingCamera>();
    }
    CameraSelectors selectors{g_groupSelector, g_sourceSelector, g_formatSelector};
    V4l2Decoding decoding;
    if (wish.pixelFormat != 0)
        decoding.target.pixelFormat = wish.pixelFormat;
    decoding.target.minWidth = wish.minWidth;
    decoding.target.minHeight = wish.minHeight;
    decoding.fps = wish.fps;
    return std::make_unique<V4l2Camera>(currentV4l2Backend(), text, selectors, logText, decoding);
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

void SetFrameWish(const McFrameWish& wish)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_wish = wish;
}

int InitScenario(int scenario, void* state, McFrameCallback callback, int reserved)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_feed)
        g_feed->stop();
    g_feed = makeFeed(g_wish);
    if (McFrameWanted wanted = g_wish.wanted)
        g_feed->setFrameWanted([state, wanted] { return wanted(state); });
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
