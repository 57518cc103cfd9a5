#pragma once

// Stand-ins for the service's ports in unit tests.

#include "ServicePorts.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace camsentry {

// Simulated time. Single-threaded code lets every wait pass the time at once (autoAdvance);
// threaded code waits until a test moves time on with advance().
class ManualClock : public ServiceClock {
public:
    static constexpr int64_t kStartSeconds = 1700000000;

    explicit ManualClock(bool autoAdvance) : m_autoAdvance(autoAdvance) {}

    int64_t nowSeconds() override;
    void waitFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) override;
    void wakeAll() override;

    int64_t elapsedMs();
    // Moves time on in 100 ms steps; after each step waits (a bounded real time) until
    // `sleepers` threads are waiting again. False when they did not settle.
    bool advance(int64_t milliseconds, int sleepers);
    // Waits a bounded real time until `sleepers` threads wait for a time still to come.
    bool settle(int sleepers);

private:
    int pendingSleepersLocked() const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_autoAdvance;
    int64_t m_elapsedMs = 0;
    std::multiset<int64_t> m_deadlines;
};

class RecordingConsole : public Console {
public:
    void out(const std::string& text) override;
    void err(const std::string& text) override;
    std::string outText();
    std::string errText();
    // Occurrences of `line` as a whole line of standard output.
    int countOut(const std::string& line);

private:
    std::mutex m_mutex;
    std::string m_out;
    std::string m_err;
};

class FakeCaptureLibrary : public CaptureLibrary {
public:
    FakeCaptureLibrary();
    void configCamera(int index, int value) override;
    int getConfig(int index) override;
    std::string getConfigText(int index) override;
    int cameraStatus() override { return status.load(); }
    void registerCallback(FrameCallback callback) override;
    bool startPipeline() override;
    void stopPipeline() override;

    // Hands a frame to the registered callback, as the delivery thread does; false when none
    // is registered.
    bool deliver(const std::vector<uint8_t>& pixels, int width, int height);
    std::vector<std::string> calls();
    int count(const std::string& call);
    void setConfig(int index, int value);

    std::atomic<int> status{0};

private:
    std::mutex m_mutex;
    std::map<int, int> m_config;
    std::vector<std::string> m_calls;
    FrameCallback m_callback = nullptr;
};

struct SunkFrame {
    std::vector<uint8_t> pixels;
    int width;
    int height;
    int64_t timestamp;
};

// Frames the fake channel's sink received (the sink is a plain function, so they are global).
std::vector<SunkFrame> takeSunkFrames();

class FakeChannel : public FrameChannelPort {
public:
    bool createEvent(std::string* error) override;
    void resetEvent() override { ++eventResets; }
    void closeEvent() override { eventOpen = false; }
    uint32_t keepaliveTime() override { return keepalive; }
    void setBackendStatus(int status) override { backendStatus = status; }
    bool fpsChanged() override { return fpsFlag; }
    int takeFps() override;
    int cameraRequest() override { return request; }
    void setProcReady(int ready) override;
    FrameSink frameSink() override;

    bool eventCanBeCreated = true;
    bool eventOpen = false;
    int eventResets = 0;
    uint32_t keepalive = 0;
    int backendStatus = -1;
    bool fpsFlag = false;
    int fps = 5;
    int request = 0;
    std::vector<int> procReady;
    // Runs at every ready report, i.e. once at the end of every pass.
    std::function<void()> onPassEnd;
};

class FakeCaptureControl : public CaptureControl {
public:
    bool startCapture(FrameSink sink) override;
    void stopCapture() override;
    bool standingAside() const override { return aside; }
    std::vector<std::string> calls;
    bool aside = false;
    // The sink of the last start.
    FrameSink sink = nullptr;
};

} // namespace camsentry
