#pragma once

#include "Clock.h"
#include "PipeLine.h"

#include <atomic>
#include <cstdint>

namespace capturon {

struct KeyFrameConfig {
    bool h264Rule = false;
    uint64_t everyNth = 0;      // 0 and all-ones: off
    uint64_t minIntervalMs = 0; // 0 and all-ones: off
    // The time rule is decided by claimFrame at the source, before a frame is decoded, and
    // every frame that arrives is one it claimed. Only when the time rule is the only rule.
    bool timeRuleAtSource = false;
};

// Minimum interval for an output rate; a rate of 0 or less lets no frame through.
uint64_t keyFrameIntervalForFps(int fps);

// Selects frames by rule and passes them on by reference, without copying.
class PL_KeyFrameExtractor : public PipeLineElem {
public:
    explicit PL_KeyFrameExtractor(Clock& clock = systemClock()) : m_clock(clock) {}
    ~PL_KeyFrameExtractor() override;

    bool init(const void* config) override;
    void finit() override;
    bool accept(FrameMaterial& material) override;
    bool produce(FrameMaterial& material) override;

    // With the time rule at the source: whether a frame arriving now is kept, counted as kept
    // when it is. Any thread. Without it every frame is let through to accept.
    bool claimFrame();

    // Safe from any thread; a running pipeline follows it from the next frame.
    void setMinInterval(uint64_t ms) { m_minIntervalMs = ms; }

private:
    static bool isOn(uint64_t value) { return value != 0 && value != ~uint64_t(0); }
    bool isH264KeyFrame(const FrameMaterial& material) const;
    bool timeRuleKeeps();

    Clock& m_clock;
    bool m_h264Rule = false;
    uint64_t m_everyNth = 0;
    std::atomic<uint64_t> m_minIntervalMs{0};
    std::atomic<bool> m_timeRuleAtSource{false};
    FrameMaterial m_kept;
    bool m_hasOutput = false;
    uint64_t m_counter = 0;
    std::atomic<uint64_t> m_lastKeptMs{0};
};

} // namespace capturon
