#pragma once

#include "AnalysisContext.h"
#include "ChildProcess.h"
#include "FramePost.h"
#include "FramePreparer.h"
#include "FrameResult.h"
#include "ResultQueue.h"

#include <QThread>

#include <opencv2/core/mat.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace monitor {

namespace camera_status = framepost::camera_status;

// The frame channel calls the capture thread makes.
class CaptureChannel {
public:
    virtual ~CaptureChannel() = default;
    virtual bool procReady() = 0;
    virtual bool startCamera() = 0;
    virtual bool stopCamera() = 0;
    virtual int backendStatus() = 0;
    virtual bool getImage(void* destination, uint64_t* length, int* width, int* height,
                          int64_t* timestamp) = 0;
    virtual void setFps(int fps) = 0;

    // Bound to libFramePost.so.
    static std::unique_ptr<CaptureChannel> framePost();
};

// Time as the capture loop sees it: whole wall-clock seconds for the watchdogs, a millisecond
// clock for pacing, and sleeping. Tests move simulated time in sleepMs.
class CaptureTime {
public:
    virtual ~CaptureTime() = default;
    virtual int64_t wallSeconds() = 0;
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;

    static std::unique_ptr<CaptureTime> system();
};

// The capture thread: runs the camera service, takes frames from the channel at 1 (posture
// guide: 5) per second, normalises and checks them, analyses them and queues the results.
class ImageCapturer : public QThread {
    Q_OBJECT
public:
    using Analyzer = std::function<void(const cv::Mat&, FrameResult&)>;

    struct Parts {
        std::unique_ptr<CaptureChannel> channel;
        std::unique_ptr<platform::ChildProcess> service;
        std::unique_ptr<CaptureTime> time;
        Analyzer analyze;
        std::string serviceProgram; // CamSentry beside this program
        std::string shutterPicture; // shelterOff.png beside this program
    };

    // The real channel, service, clock and analysis of this process.
    static Parts defaultParts();

    ImageCapturer(AnalysisContext& context, ResultQueue& queue, Parts parts, QObject* parent = nullptr);
    ~ImageCapturer() override;

    // Ends the service process of the current pass, e.g. from the quit routine: asks it to
    // stop, so it removes its event and socket, and kills it only when it does not.
    void killService();

    // The capture loop; run() calls it on the capture thread, tests call it directly.
    void captureLoop();

    static constexpr size_t kFrameBufferBytes = framepost::kFrameBufferSize;

    // A frame as the channel carries it (red, green, blue) in a picture of its own, in the blue,
    // green, red order the preparation and the networks read, as a decoded photo has it.
    static cv::Mat frameFromChannel(const uint8_t* pixels, int width, int height);

signals:
    void sigImageCaptured();
    void sigCameraOpenFailed();
    void sigCameraOpened();
    // The service reports (true) or no longer reports (false) that another program uses the camera.
    void sigCameraInUse(bool inUse);

protected:
    void run() override;

    // The camera's life within one run of the service; enter() makes every change of it.
    enum class CameraState {
        Idle,        // nothing asked of this service yet, or the run is over
        Requesting,  // asked to start; the service has not taken the request yet
        Opening,     // taken, but the back end does not report the camera open (or another program has it)
        Open,        // the back end reports it open
        HeldForCall, // given back for a call: the service runs without it
    };
    CameraState cameraState() const { return m_state; }

private:
    enum class ServiceWait { Ready, Stopped, Ended };
    // Why watching the camera ended: no frame for too long, the service ended, or stop.
    enum class PassEnd { Silent, ServiceEnded, Stopped };

    bool stopRequested() const { return m_context.captureStopRequested; }
    void startService();
    ServiceWait waitForService();
    PassEnd watchCamera();
    void enter(CameraState next);
    void requestStart();
    // One signal per failure: the next one comes only after the camera was open again.
    void reportOpenFailed();
    // Sleeps in slices, returning early when stop is requested.
    void sleepUnlessStopped(int slices, int sliceMs);
    void handleFrame(int width, int height);
    void noteInUse(bool inUse);

    AnalysisContext& m_context;
    ResultQueue& m_queue;
    Parts m_parts;
    FramePreparer m_preparer;
    std::vector<uint8_t> m_frameBuffer;
    int64_t m_lastFrameTime = 0;
    int64_t m_checkStart = 0; // since when the camera should have opened
    CameraState m_state = CameraState::Idle;
    bool m_failureReported = false; // lives across service runs
    bool m_inUse = false;
};

} // namespace monitor
