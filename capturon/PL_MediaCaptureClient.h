#pragma once

#include "Clock.h"
#include "MediaCaptureClient.h"
#include "PipeLine.h"
#include "Semaphore.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace capturon {

// Configuration record of the camera source; the current-frame fields are written by it.
struct McSourceConfig {
    int32_t reserved0 = 0;
    int32_t queueLimit = 4;
    uint8_t backPressure = 1;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    int32_t reserved1 = 0;
    int32_t currentFormat = 0;
    int32_t deliveryLimit = 5; // frames per second accepted from the camera; < 1: no limit
    McLoggerCallback logger = nullptr;
};
static_assert(sizeof(McSourceConfig) == 40, "source configuration layout");

// Group choice: the first display name without "IR" or "Group", else 0.
int selectFrameSourceGroup(const wchar_t* entries, int count);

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
    static void onClientFrame(void* state, int width, int height, int clientCode, const void* pixels,
                              size_t length);

    int currentWidth() const { return m_currentWidth; }
    int currentHeight() const { return m_currentHeight; }
    int currentFormat() const { return m_currentFormat; }
    size_t queued();

private:
    void takeFrame(int width, int height, int clientCode, const void* pixels, size_t length);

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
    std::atomic<int> m_currentFormat{0};
    uint64_t m_lastAcceptedMs = 0;
};

} // namespace capturon
