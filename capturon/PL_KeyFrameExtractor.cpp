#include "PL_KeyFrameExtractor.h"

#include <limits>

namespace capturon {

namespace {
// H.264 NAL unit types that start or announce a key frame.
constexpr int kNalIdrSlice = 5;
constexpr int kNalSei = 6;
constexpr int kNalSequenceParameters = 7;
constexpr uint64_t kMinSeiKeyFrameBytes = 1000;
} // namespace

uint64_t keyFrameIntervalForFps(int fps)
{
    // 1000 / 0 must not reach the float-to-integer cast: "never" is the largest interval
    // that is still an active rule.
    if (fps <= 0)
        return std::numeric_limits<uint64_t>::max() - 1;
    return static_cast<uint64_t>(1000.0 / fps);
}

PL_KeyFrameExtractor::~PL_KeyFrameExtractor()
{
    if (m_hasOutput)
        releaseMaterial(m_kept);
}

bool PL_KeyFrameExtractor::init(const void* config)
{
    m_counter = 0;
    m_lastKeptMs = 0;
    m_hasOutput = false;
    m_kept = FrameMaterial{};
    KeyFrameConfig cfg;
    if (config)
        cfg = *static_cast<const KeyFrameConfig*>(config);
    m_h264Rule = cfg.h264Rule;
    m_everyNth = cfg.everyNth;
    m_minIntervalMs = cfg.minIntervalMs;
    m_timeRuleAtSource = cfg.timeRuleAtSource && !m_h264Rule && !isOn(m_everyNth);
    return true;
}

void PL_KeyFrameExtractor::finit() {}

bool PL_KeyFrameExtractor::isH264KeyFrame(const FrameMaterial& material) const
{
    const FrameHeader* frame = firstFrame(material, 0);
    if (!frame || frame->size <= 4)
        return false;
    const int nalType = frame->data[4] & 0x1f;
    return nalType == kNalIdrSlice || nalType == kNalSequenceParameters ||
           (nalType == kNalSei && frame->size > kMinSeiKeyFrameBytes);
}

bool PL_KeyFrameExtractor::accept(FrameMaterial& material)
{
    ++m_counter;
    if (m_hasOutput) // an unproduced frame is replaced, not leaked
        releaseMaterial(m_kept);
    m_hasOutput = false;

    bool keep = false;
    if (m_h264Rule && isH264KeyFrame(material))
        keep = true;
    if (!keep && isOn(m_everyNth) && m_counter % m_everyNth == 0)
        keep = true;
    if (!keep)
        keep = m_timeRuleAtSource || timeRuleKeeps();
    if (keep) {
        addMaterialRef(material);
        m_kept = material;
        m_hasOutput = true;
    }
    return m_hasOutput;
}

bool PL_KeyFrameExtractor::timeRuleKeeps()
{
    const uint64_t interval = m_minIntervalMs;
    if (!isOn(interval))
        return false;
    const uint64_t now = m_clock.nowMs();
    // A clock set back wraps the difference, so the frame is kept and timing resyncs.
    if (now - m_lastKeptMs < interval)
        return false;
    m_lastKeptMs = now;
    return true;
}

bool PL_KeyFrameExtractor::claimFrame()
{
    return !m_timeRuleAtSource || timeRuleKeeps();
}

bool PL_KeyFrameExtractor::produce(FrameMaterial& material)
{
    if (!m_hasOutput)
        return false;
    material = m_kept;
    material.producer = this;
    m_kept = FrameMaterial{};
    m_hasOutput = false;
    return true;
}

} // namespace capturon
