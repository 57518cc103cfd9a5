#include "ImageCapturer.h"

#include "DeviceUseWatch.h"
#include "FrameAnalyzer.h"
#include "FramePost.h"
#include "SettingsModel.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace monitor {

namespace {

constexpr int kReadyPollMs = 500;
constexpr int64_t kNoFrameRestartSeconds = 7;
constexpr int64_t kOpenCheckSeconds = 6;

class FramePostChannel : public CaptureChannel {
public:
    bool procReady() override { return TacamGetProcReady(); }
    bool startCamera() override { return TacamStartCamera(); }
    bool stopCamera() override { return TacamStopCamera(); }
    int backendStatus() override { return TacamGetBackendStatus(); }
    bool getImage(void* destination, uint64_t* length, int* width, int* height, int64_t* timestamp) override
    {
        return TacamGetImage(destination, length, width, height, timestamp);
    }
    void setFps(int fps) override { TacamSetFPS(fps); }
};

// Pacing uses the steady clock, so setting the system time cannot distort the measured handling
// time.
class SystemCaptureTime : public CaptureTime {
public:
    int64_t wallSeconds() override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    int64_t nowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

std::unique_ptr<CaptureChannel> CaptureChannel::framePost()
{
    return std::make_unique<FramePostChannel>();
}

std::unique_ptr<CaptureTime> CaptureTime::system()
{
    return std::make_unique<SystemCaptureTime>();
}

ImageCapturer::Parts ImageCapturer::defaultParts()
{
    Parts parts;
    parts.channel = CaptureChannel::framePost();
    parts.service = std::make_unique<platform::PosixChildProcess>();
    parts.time = CaptureTime::system();
    // Each capturer owns its analyzer: it keeps the detections of the frames it saw.
    auto analyzer = std::make_shared<FrameAnalyzer>(analysisContext(), settings::settingsModel(),
                                                    EstimatorApi::libraries());
    parts.analyze = [analyzer](const cv::Mat& frame, FrameResult& result) {
        analyzer->analyzeFrame(frame, result);
    };
    const std::string dir = platform::executableDirectory();
    parts.serviceProgram = dir + "CamSentry";
    parts.shutterPicture = dir + "shelterOff.png";
    return parts;
}

// The preparer reads its path from m_parts, because `parts` has been moved from by then. This
// relies on m_parts being declared before m_preparer.
ImageCapturer::ImageCapturer(AnalysisContext& context, ResultQueue& queue, Parts parts, QObject* parent)
    : QThread(parent), m_context(context), m_queue(queue), m_parts(std::move(parts)),
      m_preparer(m_parts.shutterPicture), m_frameBuffer(kFrameBufferBytes)
{
    setObjectName(QStringLiteral("ImageCapturer")); // names the thread for ps and top
}

ImageCapturer::~ImageCapturer()
{
    // The thread uses the members until run() returns, so the flag must be set before wait(), and
    // wait() must finish before they are destroyed.
    m_context.captureStopRequested = true;
    wait();
    killService();
}

void ImageCapturer::killService()
{
    m_parts.service->stop();
}

void ImageCapturer::startService()
{
    // Its output must not mix with ours; its input is nobody's.
    platform::StartOptions options;
    options.output = platform::StartOptions::Output::ToErrorStream;
    options.inputFd = -1;
    // Read at each start, so a changed share setting reaches the service only with its next start.
    options.environment[platform::kCameraShareVariable] = m_context.shareCamera ? "1" : "0";
    // A service that cannot start leaves us waiting for readiness until stop is requested.
    if (!m_parts.service->start({m_parts.serviceProgram, "-debug"}, options))
        std::fprintf(stderr, "cannot start %s\n", m_parts.serviceProgram.c_str());
}

void ImageCapturer::run()
{
    captureLoop();
}

// A stop request is noticed after at most one slice: with 10 slices of 100 ms, within about 100 ms
// instead of a full second.
void ImageCapturer::sleepUnlessStopped(int slices, int sliceMs)
{
    for (int i = 0; i < slices && !stopRequested(); ++i)
        m_parts.time->sleepMs(sliceMs);
}

ImageCapturer::ServiceWait ImageCapturer::waitForService()
{
    while (!m_parts.channel->procReady()) {
        m_parts.time->sleepMs(kReadyPollMs);
        if (stopRequested())
            return ServiceWait::Stopped;
        // A service that died before it was ready would otherwise be waited for forever.
        if (!m_parts.service->running())
            return ServiceWait::Ended;
    }
    return ServiceWait::Ready;
}

void ImageCapturer::enter(CameraState next)
{
    CaptureChannel& channel = *m_parts.channel;
    const CameraState from = m_state;
    m_state = next;
    switch (next) {
    case CameraState::Idle:
        channel.stopCamera();
        break;
    case CameraState::HeldForCall:
        // During a call the service keeps running without the camera.
        if (from != CameraState::Idle)
            channel.stopCamera();
        break;
    case CameraState::Requesting:
        m_checkStart = m_parts.time->wallSeconds();
        requestStart();
        break;
    case CameraState::Opening:
        break;
    case CameraState::Open:
        m_failureReported = false;
        m_context.cameraOpen = true;
        m_context.cameraOpenFailed = false;
        emit sigCameraOpened();
        break;
    }
}

void ImageCapturer::requestStart()
{
    // A fresh service's first request may only reopen the channel's handles: it is asked
    // again on each pass until taken. A camera that never opens is the open check's to report.
    if (m_parts.channel->startCamera())
        m_state = CameraState::Opening;
}

void ImageCapturer::reportOpenFailed()
{
    m_context.cameraOpen = false;
    m_context.cameraOpenFailed = true;
    emit sigCameraOpenFailed();
    m_failureReported = true;
    if (m_state == CameraState::Open)
        enter(CameraState::Opening);
}

ImageCapturer::PassEnd ImageCapturer::watchCamera()
{
    CaptureChannel& channel = *m_parts.channel;
    CaptureTime& time = *m_parts.time;
    m_lastFrameTime = time.wallSeconds();
    m_checkStart = m_lastFrameTime;
    enter(m_context.cameraHeldForCall ? CameraState::HeldForCall : CameraState::Requesting);

    while (!stopRequested()) {
        if (time.wallSeconds() - m_lastFrameTime > kNoFrameRestartSeconds)
            return PassEnd::Silent;
        // A service that died is replaced now; the watchdog is for one that hangs.
        if (!m_parts.service->running()) {
            std::fprintf(stderr, "the camera service ended; starting it again\n");
            return PassEnd::ServiceEnded;
        }
        const bool held = m_state == CameraState::HeldForCall;
        if (m_context.cameraHeldForCall != held)
            enter(held ? CameraState::Requesting : CameraState::HeldForCall);
        if (m_state == CameraState::Requesting)
            requestStart();
        const int fps = m_context.postureGuideMode ? framepost::kPostureGuideFps : framepost::kWatchingFps;

        uint64_t length = 0;
        int width = 0;
        int height = 0;
        int64_t timestamp = 0;
        const bool got = channel.getImage(m_frameBuffer.data(), &length, &width, &height, &timestamp);

        // During a call the service still tells us whether another program holds the camera.
        const bool inUse = channel.backendStatus() == camera_status::kInUseByOtherProgram;
        noteInUse(inUse);
        // Waiting for another program, or holding back for a call, is no silence to restart on.
        if (m_state == CameraState::HeldForCall || inUse) {
            m_lastFrameTime = time.wallSeconds();
            m_checkStart = m_lastFrameTime;
            if (m_state == CameraState::Open)
                enter(CameraState::Opening);
        }
        if (m_state == CameraState::HeldForCall) {
            time.sleepMs(1000 / fps);
            continue;
        }
        if (m_state != CameraState::Open && channel.backendStatus() == camera_status::kOpen)
            enter(CameraState::Open);
        if (!m_failureReported && time.wallSeconds() - m_checkStart >= kOpenCheckSeconds &&
            camera_status::isFailure(channel.backendStatus()))
            reportOpenFailed();

        if (!got) {
            time.sleepMs(1000 / fps);
            continue;
        }

        channel.setFps(fps);
        const int64_t t0 = time.nowMs();
        // The channel never reports more than fits; refuse anything that claims otherwise.
        if (width > 0 && height > 0 &&
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 <= m_frameBuffer.size())
            handleFrame(width, height);
        const int64_t spent = time.nowMs() - t0;
        const int64_t rest = 1000 / fps - spent;
        if (rest > 0)
            time.sleepMs(static_cast<int>(rest));
    }
    return PassEnd::Stopped;
}

void ImageCapturer::captureLoop()
{
    if (stopRequested())
        return;
    for (;;) {
        startService();
        const ServiceWait waited = waitForService();
        if (waited == ServiceWait::Stopped) {
            killService();
            return;
        }
        if (waited == ServiceWait::Ended) {
            std::fprintf(stderr, "the camera service ended before it was ready; starting it again\n");
            killService();
            continue;
        }

        const PassEnd end = watchCamera();
        enter(CameraState::Idle);
        noteInUse(false);
        // A live service gets time to act on the stop request and to go.
        if (end != PassEnd::ServiceEnded)
            sleepUnlessStopped(10, 100);
        killService();
        if (end != PassEnd::ServiceEnded)
            sleepUnlessStopped(10, 100);
        if (stopRequested())
            return;
    }
}

// Called on every polling pass, but signals only when the value changes.
void ImageCapturer::noteInUse(bool inUse)
{
    if (inUse == m_inUse)
        return;
    m_inUse = inUse;
    emit sigCameraInUse(inUse);
}

cv::Mat ImageCapturer::frameFromChannel(const uint8_t* pixels, int width, int height)
{
    const cv::Mat wrapped(height, width, CV_8UC3, const_cast<uint8_t*>(pixels));
    // The reordering is the copy the frame needs anyway, to leave the receiving buffer free.
    cv::Mat frame;
    cv::cvtColor(wrapped, frame, cv::COLOR_RGB2BGR);
    return frame;
}

void ImageCapturer::handleFrame(int width, int height)
{
    const PreparedFrame prepared = m_preparer.prepare(frameFromChannel(m_frameBuffer.data(), width, height));
    if (prepared.use == PreparedFrame::Use::Drop)
        return;

    m_lastFrameTime = m_parts.time->wallSeconds();
    FrameResult result;
    if (prepared.use == PreparedFrame::Use::Analyse)
        m_parts.analyze(prepared.frame, result);
    result.status = prepared.status;
    m_queue.push(result);
    emit sigImageCaptured();
}

} // namespace monitor
