#include "CaptureLoop.h"

#include "CaptureSettings.h"
#include "Capturon.h"
#include "FramePost.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <string>

namespace camsentry {

namespace {

// The most recently constructed loop receives the frames; while this is null, deliverFrame drops
// them.
std::atomic<CaptureLoop*> g_receiver{nullptr};

constexpr int kCheckIntervalMs = 1000;
constexpr int kRestartPauseMs = 2000;
constexpr int kWatchdogIntervalMs = 4000;
// Compared with a strict "greater than" in whole seconds: a gap of 4 passes, a gap of 5 asks for a
// restart.
constexpr int64_t kMaxFrameGapSeconds = 4;
constexpr double kUnderExposed = 30.0;
constexpr double kOverExposed = 220.0;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
constexpr int kCropWidth = 640;
constexpr int kCropHeight = 480;

// The exposure patches hold 800 pixels of 3 samples each.
constexpr double kExposureSamples = 2400.0;

} // namespace

CaptureLoop::CaptureLoop(CaptureLibrary& library, ServiceClock& clock, Console& console)
    : m_library(library), m_clock(clock), m_console(console)
{
    g_receiver.store(this);
}

CaptureLoop::~CaptureLoop()
{
    stopCapture();
    CaptureLoop* self = this;
    // Clears the slot only if it still holds this loop, so a loop constructed later keeps
    // receiving.
    g_receiver.compare_exchange_strong(self, nullptr);
}

bool CaptureLoop::startCapture(FrameSink sink)
{
    // The joinable test matters because assigning to a std::thread that is still joinable
    // terminates the program. stopCapture resets all three conditions.
    if (m_running.load() || m_sink.load() != nullptr || m_captureThread.joinable()) {
        return false;
    }
    m_sink.store(sink);
    // Must be set before the thread starts, or captureThread could find it false and leave at
    // once.
    m_running.store(true);
    m_captureThread = std::thread(&CaptureLoop::captureThread, this);
    return true;
}

void CaptureLoop::stopCapture()
{
    // Cleared before the wake-up, so that a woken wait sees it and returns instead of sleeping on
    // and holding up the join.
    m_running.store(false);
    m_sink.store(nullptr);
    m_clock.wakeAll();
    if (m_captureThread.joinable()) {
        m_captureThread.join();
    }
}

void CaptureLoop::pause(int milliseconds)
{
    m_clock.waitFor(std::chrono::milliseconds(milliseconds), [this] { return !m_running.load(); });
}

void CaptureLoop::captureThread()
{
    for (const CaptureSetting& setting : kCaptureSettings) {
        m_library.configCamera(setting.index, setting.value);
    }
    std::thread watchdog(&CaptureLoop::watchdogThread, this);

    while (m_running.load()) {
        ++m_startCount;
        m_restart.store(false);
        m_library.startPipeline();
        m_lastGoodFrame.store(m_clock.nowSeconds());
        m_console.out("get_config(CCC_ERROR)=" + std::to_string(m_library.getConfig(capturon::kCfgError)) +
                      "\n");
        m_console.out("DEVICE_NAME=" + m_library.getConfigText(capturon::kCfgDeviceName) + "\n");
        m_console.out("DEVICE_PATH=" + m_library.getConfigText(capturon::kCfgDevicePath) + "\n");
        m_library.registerCallback(&CaptureLoop::deliverFrame);

        bool inUse = false;
        while (m_running.load()) {
            if (m_restart.load()) {
                m_library.registerCallback(nullptr);
                break;
            }
            // Another program opened the camera, or streamed from it before us.
            if (m_library.cameraStatus() == framepost::camera_status::kInUseByOtherProgram) {
                m_library.registerCallback(nullptr);
                inUse = true;
                break;
            }
            pause(kCheckIntervalMs);
        }
        m_library.stopPipeline();
        if (inUse)
            standAside();
        else
            pause(kRestartPauseMs);
    }
    watchdog.join();
}

void CaptureLoop::standAside()
{
    m_standingAside.store(true);
    // Without a pipeline the library still knows whether another program holds the camera; a
    // camera refused as busy is simply tried again.
    int64_t lastInUse = m_clock.nowSeconds();
    while (m_running.load() && m_clock.nowSeconds() - lastInUse < kStandAsideSeconds) {
        pause(kCheckIntervalMs);
        if (m_library.cameraStatus() == framepost::camera_status::kInUseByOtherProgram)
            lastInUse = m_clock.nowSeconds();
    }
    m_standingAside.store(false);
}

void CaptureLoop::watchdogThread()
{
    while (m_running.load()) {
        pause(kWatchdogIntervalMs);
        // m_running is tested again because a stop cuts the pause short.
        if (m_running.load() && !m_standingAside.load() &&
            m_clock.nowSeconds() - m_lastGoodFrame.load() > kMaxFrameGapSeconds) {
            m_restart.store(true);
        }
    }
}

void CaptureLoop::deliverFrame(const void* pixels, uint64_t size, int width, int height,
                               int64_t captureTimeMs)
{
    if (CaptureLoop* loop = g_receiver.load()) {
        loop->onFrame(pixels, size, width, height, captureTimeMs);
    }
}

double CaptureLoop::exposureLevel(const uint8_t* pixels, int width, int height)
{
    const int w = width;
    const int h = height;
    const cv::Rect patches[] = {
        {w / 3, h / 3, 10, 10},           {w / 3, 2 * h / 3 - 10, 10, 10},
        {2 * w / 3 - 10, h / 3, 10, 10},  {2 * w / 3 - 10, 2 * h / 3 - 10, 10, 10},
        {w / 2 - 10, h / 2 - 10, 20, 20},
    };
    const cv::Rect frame(0, 0, w, h);
    // Wrapping only: the pixels belong to the capture library.
    const cv::Mat image(h, w, CV_8UC3, const_cast<uint8_t*>(pixels));
    double sum = 0.0;
    for (const cv::Rect& patch : patches) {
        // A patch that sticks out is changed by the clipping. In an 8 x 8 frame the first patch
        // starts at (2, 2) and shrinks to 6 x 6, so the result is -1.
        if ((patch & frame) != patch) {
            return -1.0;
        }
        const cv::Scalar channelSums = cv::sum(image(patch));
        sum += channelSums[0] + channelSums[1] + channelSums[2];
    }
    return sum / kExposureSamples;
}

void CaptureLoop::onFrame(const void* pixels, uint64_t size, int width, int height, int64_t captureTimeMs)
{
    // A frame whose buffer is shorter than its stated size is never read.
    const bool wellFormed = pixels != nullptr && width > 0 && height > 0 &&
                            size >= static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (wellFormed) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        const double level = exposureLevel(bytes, width, height);
        if (level >= 0.0 && level < kUnderExposed) {
            m_console.out("less exposure image\n");
        } else if (level > kOverExposed) {
            m_console.out("over exposure image\n");
        }

        // The configured source size decides here, not the size of the arriving frame. A rejected
        // frame leaves m_lastGoodFrame alone, so a long run of them leads to a restart.
        if (m_library.getConfig(capturon::kCfgSourceWidth) < kMinWidth ||
            m_library.getConfig(capturon::kCfgSourceHeight) < kMinHeight) {
            m_console.out("image too small\n");
        } else {
            m_lastGoodFrame.store(m_clock.nowSeconds());
            cv::Mat frame(height, width, CV_8UC3, const_cast<uint8_t*>(bytes));
            if (m_library.getConfig(capturon::kCfgKeepSourceSize) == 0) {
                // Frames smaller than the crop keep what they have in that direction.
                const int cropWidth = std::min(kCropWidth, width);
                const int cropHeight = std::min(kCropHeight, height);
                frame = frame(
                    cv::Rect((width - cropWidth) / 2, (height - cropHeight) / 2, cropWidth, cropHeight));
            }
            // A cut narrower than the frame leaves gaps between its rows: 1920 of 3840 bytes are
            // used at 1280 wide. The sink gets one pointer and a length, so the rows are packed
            // first.
            if (!frame.isContinuous()) {
                frame = frame.clone();
            }
            // Read once, so a stop between the test and the call cannot turn the pointer into
            // null.
            if (FrameSink sink = m_sink.load()) {
                const uint64_t length =
                    static_cast<uint64_t>(frame.cols) * static_cast<uint64_t>(frame.rows) * 3;
                sink(frame.data, length, frame.cols, frame.rows, captureTimeMs);
            }
        }
    }
    m_library.registerCallback(&CaptureLoop::deliverFrame);
}

} // namespace camsentry
