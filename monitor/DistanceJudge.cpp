#include "DistanceJudge.h"

namespace monitor {

DistanceJudge::Verdict DistanceJudge::judge(int distanceCm, int thresholdCm, bool armed, qint64 nowMs)
{
    if (distanceCm >= thresholdCm) {
        m_timing = false;
        return Verdict::FarEnough;
    }
    // Nothing is counted in the quiet time after a distance reminder.
    if (!armed) {
        return Verdict::None;
    }
    if (!m_timing) {
        m_timing = true;
        m_since = nowMs;
    }
    if ((nowMs - m_since) / 1000 < kTooCloseSeconds) {
        return Verdict::None;
    }
    m_timing = false;
    m_badSeconds += kTooCloseSeconds;
    return Verdict::TooClose;
}

} // namespace monitor
