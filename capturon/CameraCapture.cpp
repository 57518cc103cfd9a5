// The exported interface: settings table, one-shot callback slot and pipeline assembly.

#include "CameraCapture.h"

#include "CameraReset.h"
#include "Capturon.h"
#include "FormatCodes.h"
#include "Logger.h"
#include "MediaCaptureClient.h"
#include "PL_ColorConv.h"
#include "PL_KeyFrameExtractor.h"
#include "PL_MediaCaptureClient.h"
#include "PL_Scale.h"
#include "PipeLine.h"
#include "V4l2Device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace capturon {

namespace {

constexpr const char* kSource = "cameracapture";

// What the camera source reports at every start, whatever the camera turns out to deliver; a
// device's nominal figures, not the rate frames are handed over at (kCfgOutputFps).
constexpr int kNominalSourceWidth = 1280;
constexpr int kNominalSourceHeight = 720;
constexpr int kNominalSourceFps = 30;

// The camera source's queue; its pacing is kCameraStreamFps.
constexpr int kSourceQueueLimit = 4;

// The camera reset asks for 640 x 480 at 25 frames per second in this format: a rate for the
// device to settle on, unrelated to the output rate.
constexpr int kResetWidth = 640;
constexpr int kResetHeight = 480;
constexpr double kResetFps = 25;
constexpr int kResetFormat = kFormatBgra32;

// The source rate reported before the first start.
constexpr int kUnstartedSourceFps = 20;

// Settings at load; index 0 is never read.
std::atomic<int> g_settings[kSettingCount + 1];
struct Setting {
    int index;
    int value;
};
constexpr Setting kLoadValues[] = {
    {kCfgSourceWidth, 640},
    {kCfgSourceHeight, 480},
    {kCfgSourceFps, kUnstartedSourceFps},
    {kCfgSourceFormat, kFormatBgr24},
    {kCfgUnused, -1},
    {kCfgOutputWidth, 640},
    {kCfgOutputHeight, 480},
    {kCfgOutputFps, kDefaultOutputFps},
    {kCfgOutputFormat, kFormatBgr24},
};
const bool g_settingsLoaded = [] {
    for (const Setting& setting : kLoadValues)
        g_settings[setting.index] = setting.value;
    return true;
}();
std::atomic<CapturonFrameCallback> g_callback{nullptr};
std::atomic<Clock*> g_clock{nullptr};
std::atomic<bool> g_decideBeforeDecoding{true};

std::mutex g_controlLock; // start and stop
std::unique_ptr<PipeLine> g_pipeline;

// Guards the stage pointers that settings calls touch; never held while waiting for the
// delivery thread, so a callback may call config_camera and get_config.
std::mutex g_stageLock;
PL_MediaCaptureClient* g_source = nullptr;
PL_KeyFrameExtractor* g_keyFrame = nullptr;

std::mutex g_textLock;
std::string g_cameraSelectionName;
std::string g_deviceName; // found by the camera reset at the last start
std::string g_devicePath;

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
    const char* choice = std::getenv(platform::kCameraChoiceVariable);
    const std::string text = choice ? choice : "";
    CameraResetResult result;
    if (text.compare(0, platform::kFileCameraPrefix.size(), platform::kFileCameraPrefix) != 0) {
        result = CameraReset(platform::currentV4l2Backend())
                     .reset(pool, text, {kResetWidth, kResetHeight, kResetFps, kResetFormat});
    }
    CAPTURON_LOG(kLogDebug, kSource, "%s:%d\tMCC reset camera ret=%d,w=%d,h=%d,fps=%d,mbft=%d", kSource,
                 __LINE__, result.ret, result.width, result.height, result.fps, result.format);
    std::lock_guard<std::mutex> guard(g_textLock);
    g_deviceName = result.friendlyName;
    g_devicePath = result.devicePath;
}

// What the later stages make of a frame, so the camera decodes (and a file camera converts)
// straight into it, no larger than the scaling stage's target height. The stages are still made
// from the nominal source values.
platform::McFrameWish cameraDecoding()
{
    platform::McFrameWish wish;
    wish.pixelFormat = decodingFormatForOutput(setting(kCfgOutputFormat));
    const bool scaled =
        setting(kCfgKeepSourceSize) == 0 && (kNominalSourceWidth != setting(kCfgOutputWidth) ||
                                             kNominalSourceHeight != setting(kCfgOutputHeight));
    if (scaled)
        wish.minHeight = setting(kCfgOutputHeight);
    return wish;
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

void setDecideBeforeDecoding(bool on)
{
    g_decideBeforeDecoding = on;
}

void registerStageKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PipeLine::registerStage("PL_KeyFrameExtractor", makeKeyFrameStage);
        PipeLine::registerStage("PL_ColorConv", makeStage<PL_ColorConv>);
        PipeLine::registerStage("PL_Scale", makeStage<PL_Scale>);
    });
}

PipelineCounts pipelineCounts()
{
    std::lock_guard<std::mutex> control(g_controlLock);
    if (!g_pipeline)
        return {};
    std::lock_guard<std::mutex> guard(g_stageLock);
    return {g_pipeline->framesIn(), g_pipeline->framesOut(), g_source ? g_source->framesOffered() : 0};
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

const char* get_config_sz(int index)
{
    // Each thread's answer stays valid until its next call.
    static thread_local std::string text;
    std::lock_guard<std::mutex> guard(g_textLock);
    if (index == kCfgDeviceName)
        text = g_deviceName;
    else if (index == kCfgDevicePath)
        text = g_devicePath;
    else
        text.clear();
    return text.c_str();
}

int get_camera_status()
{
    return platform::GetMCStatus();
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
        std::make_unique<PreAllocBuffers>(kPipelineBufferCount, kPipelineBufferSize));

    resetCamera(g_pipeline->allocator());
    g_settings[kCfgError] = 0;
    PipeLine::registerStage("PL_MediaCaptureClient", makeSourceStage);
    McSourceConfig sourceConfig;
    sourceConfig.queueLimit = kSourceQueueLimit;
    sourceConfig.backPressure = true;
    sourceConfig.deliveryLimit = kCameraStreamFps;
    sourceConfig.decideBeforeDecoding = g_decideBeforeDecoding;
    sourceConfig.decoding = cameraDecoding();
    PipeLineElem* source = g_pipeline->createStage("PL_MediaCaptureClient");
    if (!source || !source->init(&sourceConfig))
        return failAssembly("PL_MediaCaptureClient init error");
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_source = static_cast<PL_MediaCaptureClient*>(source);
    }
    g_settings[kCfgCameraSelection] = 0;
    g_settings[kCfgSourceWidth] = kNominalSourceWidth;
    g_settings[kCfgSourceHeight] = kNominalSourceHeight;
    g_settings[kCfgSourceFps] = kNominalSourceFps;
    g_settings[kCfgSourceFormat] = kFormatBgra32;

    KeyFrameConfig keyConfig;
    keyConfig.minIntervalMs = keyFrameIntervalForFps(setting(kCfgOutputFps));
    keyConfig.timeRuleAtSource = g_decideBeforeDecoding;
    PipeLineElem* keyFrame = g_pipeline->createStage("PL_KeyFrameExtractor");
    if (!keyFrame || !keyFrame->init(&keyConfig))
        return failAssembly("PL_KeyFrameExtractor init error");
    {
        std::lock_guard<std::mutex> guard(g_stageLock);
        g_keyFrame = static_cast<PL_KeyFrameExtractor*>(keyFrame);
        // A rate set while the stage was being made still counts.
        g_keyFrame->setMinInterval(keyFrameIntervalForFps(setting(kCfgOutputFps)));
    }
    // Frames the key-frame stage would drop are dropped by the camera before decoding.
    static_cast<PL_MediaCaptureClient*>(source)->setFrameGate(
        [keyFrame = static_cast<PL_KeyFrameExtractor*>(keyFrame)] { return keyFrame->claimFrame(); });

    const int sourceWidth = setting(kCfgSourceWidth), sourceHeight = setting(kCfgSourceHeight);
    const int outputWidth = setting(kCfgOutputWidth), outputHeight = setting(kCfgOutputHeight);
    const int outputFormat = setting(kCfgOutputFormat);
    if (outputFormat == kFormatRgb24 || outputFormat != setting(kCfgSourceFormat) ||
        sourceWidth != outputWidth || sourceHeight != outputHeight) {
        ColorConvConfig convConfig{outputFormat};
        PipeLineElem* conv = g_pipeline->createStage("PL_ColorConv");
        if (!conv || !conv->init(&convConfig))
            return failAssembly("PL_ColorConv init error");
    }
    if (setting(kCfgKeepSourceSize) == 0 && (sourceWidth != outputWidth || sourceHeight != outputHeight)) {
        ScaleConfig scaleConfig{0, outputHeight};
        PipeLineElem* scale = g_pipeline->createStage("PL_Scale");
        if (!scale || !scale->init(&scaleConfig))
            return failAssembly("PL_Scale init error");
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
