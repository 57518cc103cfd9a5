#pragma once

// The service's control loop: keeps the process alive only while the GUI shows signs of life
// through the frame channel, reports the capture back end's status, passes frame-rate wishes on
// and starts or stops capture when the GUI's camera request changes.

#include "ServicePorts.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace camsentry {

class ControlThread {
public:
    // `running` is the service's running flag, shared with the pipe server.
    ControlThread(FrameChannelPort& channel, CaptureLibrary& library, CaptureControl& capture,
                  ServiceClock& clock, Console& console, std::atomic<bool>& running);

    // The whole thread body. True once the loop has ended and capture has stopped: the caller
    // then ends the process. False when the camera event could not be made; the service then
    // goes on without a control loop.
    bool run();

    // Seconds the GUI's sign of life may age before the service gives up.
    static constexpr int64_t kKeepaliveLimitSeconds = 8;

private:
    bool keepaliveFresh(int64_t startTime);
    void pass();

    FrameChannelPort& m_channel;
    CaptureLibrary& m_library;
    CaptureControl& m_capture;
    ServiceClock& m_clock;
    Console& m_console;
    std::atomic<bool>& m_running;
    int m_lastRequest = 0;
    int m_delayMultiplier = 1;
};

} // namespace camsentry
