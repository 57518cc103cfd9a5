// The exported interface: settings table, one-shot callback slot and pipeline assembly.

#include "CameraCapture.h"

#include "Capturon.h"
#include "DShowCamera.h"
#include "Logger.h"
#include "MediaCaptureClient.h"
#include "PL_ColorConvOpenMP.h"
#include "PL_KeyFrameExtractor.h"
#include "PL_MediaCaptureClient.h"
#include "PL_ScaleOpenMP.h"
#include "PipeLine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace capturon {

namespace {

constexpr const char* kSource = "cameracapture";
constexpr int kSettingCount = 15;

std::atomic<int> g_settings[kSettingCount + 1] = {0,  /*1*/ 0, 0,         0,   0,   /*5*/ 0, 640, 480,
                                                  20, 27,      /*10*/ -1, 640, 480, 10,      27,  /*15*/ 0};
std::atomic<CapturonFrameCallback> g_callback{nullptr};
std::atomic<Clock*> g_clock{nullptr};

std::mutex g_controlLock; // start and stop
std::unique_ptr<PipeLine> g_pipeline;

// Guards the stage pointers that settings calls touch; never held while waiting for the
// delivery thread, so a callback may call config_camera and get_config.
std::mutex g_stageLock;
PL_MediaCaptureClient* g_source = nullptr;
PL_KeyFrameExtractor* g_keyFrame = nullptr;

std::mutex g_textLock;
std::string g_cameraSelectionName;

Clock& captureClock()
{
    Clock* clock = g_clock;
    return clock ? *clock : systemClock();
}

bool validIndex(int index)
{
    return index >= 1 && index <= kSettingCount;
}

int setting(int index)
{
    return g_settings[index];
}

template <typename Stage> std::unique_ptr<PipeLineElem> makeStage()
{
    return std::make_unique<Stage>();
}

std::unique_ptr<PipeLineElem> makeKeyFrameStage()
{
    return std::make_unique<PL_KeyFrameExtractor>(captureClock());
}

std::unique_ptr<PipeLineElem> makeSourceStage()
{
    return std::make_unique<PL_MediaCaptureClient>(captureClock());
}

void resetCamera(PipeAllocator& pool)
{
    // A replayed file has no device to reset; a named device is the one to probe.
    const char* choice = std::getenv("TAVRIN_CAMERA");
    const std::string text = choice ? choice : "";
    CameraResetResult result;
    if (text.compare(0, 5, "file:") != 0)
        result = DShowCamera(camera::currentV4l2Backend()).reset(pool, text);
    CAPTURON_LOG(kLogDebug, kSource, "%s:%d\tMCC reset camera ret=%d,w=%d,h=%d,fps=%d,mbft=%d", kSource,
                 __LINE__, result.ret, result.width, result.height, result.fps, result.format);
}

bool failAssembly(const char* message)
{
    CAPTURON_LOG(kLogError, kSource, "%s", message);
    g_settings[kCfgError] = 1;
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_source = nullptr;
        g_keyFrame = nullptr;
    }
    g_pipeline.reset(); // finishes and destroys the stages made so far
    return false;
}

} // namespace

void setCaptureClock(Clock* clock)
{
    g_clock = clock;
}

void registerStageKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PipeLine::registerStage("PL_KeyFrameExtractor", makeKeyFrameStage);
        PipeLine::registerStage("PL_ColorConvOpenMP", makeStage<PL_ColorConvOpenMP>);
        PipeLine::registerStage("PL_ScaleOpenMP", makeStage<PL_ScaleOpenMP>);
    });
}

} // namespace capturon

using namespace capturon;

extern "C" {

void config_camera(int index, int value)
{
    if (!validIndex(index))
        return;
    g_settings[index] = value;
    if (index == kCfgOutputFps) {
        std::lock_guard<std::mutex> guard(g_stageLock);
        if (g_keyFrame)
            g_keyFrame->setMinInterval(keyFrameIntervalForFps(value));
    }
}

void config_camera_sz(int index, const char* text)
{
    if (index != kCfgCameraSelection)
        return;
    std::lock_guard<std::mutex> guard(g_textLock);
    g_cameraSelectionName = text ? text : "";
}

int get_config(int index)
{
    if (!validIndex(index))
        return 0;
    if (index == kCfgSourceWidth || index == kCfgSourceHeight) {
        std::lock_guard<std::mutex> guard(g_stageLock);
        if (g_source) {
            g_settings[kCfgSourceWidth] = g_source->currentWidth();
            g_settings[kCfgSourceHeight] = g_source->currentHeight();
        }
    }
    return g_settings[index];
}

const char* get_config_sz(int)
{
    static thread_local char empty[1] = {0};
    empty[0] = 0;
    return empty;
}

int get_camera_status()
{
    return GetMCStatus();
}

void register_callback(CapturonFrameCallback callback)
{
    g_callback = callback;
}

bool start_camera_pipeline()
{
    std::lock_guard<std::mutex> control(g_controlLock);
    if (g_pipeline)
        return false;
    logger().setThreshold(setting(kCfgLogThreshold));
    registerStageKinds();
    g_pipeline = std::make_unique<PipeLine>(
        std::make_unique<PreAllocBuffers>(kPipelineBufferCount, kPipelineBufferSize, true, false));

    resetCamera(g_pipeline->allocator());
    g_settings[kCfgError] = 0;
    PipeLine::registerStage("PL_MediaCaptureClient", makeSourceStage);
    McSourceConfig sourceConfig;
    sourceConfig.queueLimit = 4;
    sourceConfig.backPressure = 1;
    sourceConfig.deliveryLimit = 5;
    PipeLineElem* source = g_pipeline->createStage("PL_MediaCaptureClient");
    if (!source || !source->init(&sourceConfig))
        return failAssembly("PL_MediaCaptureClient init error");
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_source = static_cast<PL_MediaCaptureClient*>(source);
    }
    g_settings[kCfgCameraSelection] = 0;
    g_settings[kCfgSourceWidth] = 1280;
    g_settings[kCfgSourceHeight] = 720;
    g_settings[kCfgSourceFps] = 30;
    g_settings[kCfgSourceFormat] = 34;

    KeyFrameConfig keyConfig;
    keyConfig.minIntervalMs = keyFrameIntervalForFps(setting(kCfgOutputFps));
    PipeLineElem* keyFrame = g_pipeline->createStage("PL_KeyFrameExtractor");
    if (!keyFrame || !keyFrame->init(&keyConfig))
        return failAssembly("PL_KeyFrameExtractor init error");
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_keyFrame = static_cast<PL_KeyFrameExtractor*>(keyFrame);
        // A rate set while the stage was being made still counts.
        g_keyFrame->setMinInterval(keyFrameIntervalForFps(setting(kCfgOutputFps)));
    }

    const int sourceWidth = setting(kCfgSourceWidth), sourceHeight = setting(kCfgSourceHeight);
    const int outputWidth = setting(kCfgOutputWidth), outputHeight = setting(kCfgOutputHeight);
    const int outputFormat = setting(kCfgOutputFormat);
    if (outputFormat == 29 || outputFormat != setting(kCfgSourceFormat) || sourceWidth != outputWidth ||
        sourceHeight != outputHeight) {
        ColorConvConfig convConfig{outputFormat};
        PipeLineElem* conv = g_pipeline->createStage("PL_ColorConvOpenMP");
        if (!conv || !conv->init(&convConfig))
            return failAssembly("PL_ColorConvOpenMP init error");
    }
    if (setting(kCfgKeepSourceSize) == 0 && (sourceWidth != outputWidth || sourceHeight != outputHeight)) {
        ScaleConfig scaleConfig{0, outputHeight};
        PipeLineElem* scale = g_pipeline->createStage("PL_ScaleOpenMP");
        if (!scale || !scale->init(&scaleConfig))
            return failAssembly("PL_ScaleOpenMP init error");
    }
    g_pipeline->start(g_callback);
    return true;
}

void stop_camera_pipeline()
{
    std::lock_guard<std::mutex> control(g_controlLock);
    if (!g_pipeline)
        return;
    g_callback = nullptr;
    // Wakes the source and waits for the delivery thread, then takes the stages down.
    g_pipeline->stop();
    g_callback = nullptr; // a callback that re-registered while stopping is dropped too
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_source = nullptr;
        g_keyFrame = nullptr;
    }
    g_pipeline.reset();
}

} // extern "C"
