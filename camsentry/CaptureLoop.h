#pragma once

// Capture on behalf of the GUI: a capture thread that configures and (re)starts the capture
// library, a watchdog that asks for a restart when no good frame came for a while, and the
// frame callback that checks exposure and size before handing frames to the sink.

#include "ServicePorts.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace camsentry {

class CaptureLoop : public CaptureControl {
public:
    // The capture library calls back through a plain function, so one loop per process is
    // the one that receives frames.
    CaptureLoop(CaptureLibrary& library, ServiceClock& clock, Console& console);
    ~CaptureLoop() override;
    CaptureLoop(const CaptureLoop&) = delete;
    CaptureLoop& operator=(const CaptureLoop&) = delete;

    // False when capture already runs, a sink is set or a capture thread exists.
    bool startCapture(FrameSink sink) override;
    // Ends capture and waits for the capture thread.
    void stopCapture() override;

    bool isRunning() const { return m_running.load(); }
    bool standingAside() const override { return m_standingAside.load(); }

    // Seconds capture waits after another program last used the camera (or refused it to us).
    static constexpr int64_t kStandAsideSeconds = 30;
    // Pipeline starts since this loop was made.
    int startCount() const { return m_startCount.load(); }

    // Frame callback body; runs on the capture library's delivery thread.
    void onFrame(const void* pixels, uint64_t size, int width, int height, int64_t captureTimeMs);

    // Average sample value of the five exposure patches; negative when the frame is too
    // small to hold them.
    static double exposureLevel(const uint8_t* pixels, int width, int height);

private:
    static void deliverFrame(const void* pixels, uint64_t size, int width, int height, int64_t captureTimeMs);
    void captureThread();
    void watchdogThread();
    void pause(int milliseconds);
    void standAside();

    CaptureLibrary& m_library;
    ServiceClock& m_clock;
    Console& m_console;

    std::atomic<bool> m_running{false};
    std::atomic<FrameSink> m_sink{nullptr};
    std::atomic<bool> m_restart{false};
    std::atomic<bool> m_standingAside{false};
    std::atomic<int> m_startCount{0};
    std::atomic<int64_t> m_lastGoodFrame{0};
    std::thread m_captureThread;
};

} // namespace camsentry
