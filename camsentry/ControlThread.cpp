#include "ControlThread.h"

#include "Capturon.h"
#include "FramePost.h"

#include <algorithm>
#include <string>

namespace camsentry {

namespace {
constexpr int kPassUnitMs = 100;
constexpr int kMultiplierIdle = 1;
constexpr int kMultiplierCapturing = 10;
} // namespace

ControlThread::ControlThread(FrameChannelPort& channel, CaptureLibrary& library, CaptureControl& capture,
                             ServiceClock& clock, Console& console, std::atomic<bool>& running)
    : m_channel(channel), m_library(library), m_capture(capture), m_clock(clock), m_console(console),
      m_running(running)
{
}

bool ControlThread::keepaliveFresh(int64_t startTime)
{
    // The GUI may start us while its last sign of life is old (or was never given): it gets
    // the same grace from our start as it has between two calls.
    const int64_t lastSign = std::max<int64_t>(m_channel.keepaliveTime(), startTime);
    return m_clock.nowSeconds() - lastSign <= kKeepaliveLimitSeconds;
}

void ControlThread::pass()
{
    // Between its retries the library knows of no camera; the GUI must still see us aside.
    m_channel.setBackendStatus(m_capture.standingAside() ? framepost::camera_status::kInUseByOtherProgram
                                                         : m_library.cameraStatus());
    if (m_channel.fpsChanged()) {
        m_library.configCamera(capturon::kCfgOutputFps, m_channel.takeFps());
    }
    const int request = m_channel.cameraRequest();
    if (request != m_lastRequest) {
        m_lastRequest = request;
        if (request != 0) {
            m_capture.startCapture(m_channel.frameSink());
            m_delayMultiplier = kMultiplierCapturing;
        } else {
            m_capture.stopCapture();
            m_delayMultiplier = kMultiplierIdle;
        }
        m_channel.resetEvent();
    }
}

bool ControlThread::run()
{
    std::string error;
    if (!m_channel.createEvent(&error)) {
        m_console.err("Unable to create the camera event: " + error + "\n");
        return false;
    }
    const int64_t startTime = m_clock.nowSeconds();
    while (m_running.load()) {
        if (!keepaliveFresh(startTime)) {
            m_running.store(false);
            break;
        }
        pass();
        m_clock.waitFor(std::chrono::milliseconds(m_delayMultiplier * kPassUnitMs),
                        [this] { return !m_running.load(); });
        m_channel.setProcReady(1);
    }
    m_channel.setProcReady(0);
    // Stopping also when the request has just gone to 0 leaves no capture thread behind.
    m_capture.stopCapture();
    m_channel.closeEvent();
    return true;
}

} // namespace camsentry
