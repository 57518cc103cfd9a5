#pragma once

// The real clock, console, frame channel and capture library behind the service's ports.

#include "RepeatedLines.h"
#include "ServicePorts.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace framepost {
class CameraEvent;
}

namespace camsentry {

class SystemClock : public ServiceClock {
public:
    int64_t nowSeconds() override;
    void waitFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) override;
    void wakeAll() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

// Standard output and standard error, flushed after every text so a parent reading our pipe
// sees lines as they happen.
// A line that repeats (one per frame) is written once and then counted, at most once a minute.
class StdConsole : public Console {
public:
    StdConsole();
    void out(const std::string& text) override;
    void err(const std::string& text) override;

private:
    std::mutex m_mutex;
    capturon::RepeatedLines m_outLines;
    capturon::RepeatedLines m_errLines;
};

// The service side of libFramePost.
class FramePostChannel : public FrameChannelPort {
public:
    FramePostChannel();
    ~FramePostChannel() override;

    bool createEvent(std::string* error) override;
    void resetEvent() override;
    void closeEvent() override;
    uint32_t keepaliveTime() override;
    void setBackendStatus(int status) override;
    bool fpsChanged() override;
    int takeFps() override;
    int cameraRequest() override;
    void setProcReady(int ready) override;
    FrameSink frameSink() override;

private:
    std::unique_ptr<framepost::CameraEvent> m_event;
};

// libCapturon's exports.
class CapturonLibrary : public CaptureLibrary {
public:
    void configCamera(int index, int value) override;
    int getConfig(int index) override;
    std::string getConfigText(int index) override;
    int cameraStatus() override;
    void registerCallback(FrameCallback callback) override;
    bool startPipeline() override;
    void stopPipeline() override;
};

} // namespace camsentry
