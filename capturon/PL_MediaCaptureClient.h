#pragma once

#include "Capturon.h"
#include "Clock.h"
#include "MediaCaptureClient.h"
#include "PipeLine.h"
#include "Semaphore.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace capturon {

// Configuration of the camera source.
struct McSourceConfig {
    int queueLimit = 4;
    bool backPressure = true;                    // the camera's thread waits while the queue is full
    int deliveryLimit = kCameraStreamFps;        // frames per second accepted from the camera; < 1: no limit
    platform::McLoggerCallback logger = nullptr; // replaces the library's own logger of the client
    // The camera asks before it decodes a frame, and only frames that pass the delivery limit
    // and the frame gate are decoded; none until the gate is set.
    bool decideBeforeDecoding = false;
    // With decideBeforeDecoding: the pixel format and least size compressed frames decode into.
    platform::McFrameWish decoding;
};

// Group choice: the first display name without "IR" or "Group", else 0.
int selectFrameSourceGroup(const char* const* names, int count);

// The pipeline's source: copies each frame the camera client pushes into a pool buffer and
// queues a few of them for the delivery thread.
class PL_MediaCaptureClient : public PipeLineElem {
public:
    explicit PL_MediaCaptureClient(Clock& clock = systemClock()) : m_clock(clock) {}
    ~PL_MediaCaptureClient() override;

    bool init(const void* config) override;
    void finit() override;
    bool accept(FrameMaterial&) override { return false; }
    bool produce(FrameMaterial& material) override;
    void stopDelivering() override;

    // The client's frame callback.
    static void onClientFrame(void* state, int width, int height, uint32_t pixelFormat, const void* pixels,
                              size_t length);

    // With decideBeforeDecoding: the rest of the pipeline's say on whether a frame arriving now
    // will be used. Any thread.
    void setFrameGate(std::function<bool()> gate);
    // Frames the camera asked about.
    uint64_t framesOffered() const { return m_framesOffered; }

    int currentWidth() const { return m_currentWidth; }
    int currentHeight() const { return m_currentHeight; }
    size_t queued();
    // True while the delivery thread waits in produce for a frame.
    bool waitingForFrames() { return m_framesAvailable.waiting() > 0; }

private:
    static bool onClientAsks(void* state);
    bool wantFrame();
    void takeFrame(int width, int height, uint32_t pixelFormat, const void* pixels, size_t length);

    Clock& m_clock;
    McSourceConfig m_config;
    std::mutex m_queueLock;
    std::deque<PoolNode*> m_queue;
    Semaphore m_framesAvailable;
    Semaphore m_freePlaces;
    std::atomic<bool> m_running{false};
    bool m_scenario = false;
    std::atomic<int> m_currentWidth{0};
    std::atomic<int> m_currentHeight{0};
    uint64_t m_lastAcceptedMs = 0;
    std::mutex m_gateLock;
    std::function<bool()> m_gate;
    bool m_anyWanted = false;
    uint64_t m_lastWantedMs = 0;
    std::atomic<uint64_t> m_framesOffered{0};
};

} // namespace capturon
