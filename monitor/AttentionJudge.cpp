/*
 * Times each unbroken stretch of inattention by the caller's timestamps and asks for a reminder
 * once it lasts long enough.
 */
#include "AttentionJudge.h"

namespace monitor {

bool AttentionJudge::judge(bool attentive, int levelSeconds, qint64 nowMs)
{
    if (attentive) {
        m_timing = false;
        return false;
    }
    if (!m_timing) {
        m_timing = true;
        m_since = nowMs;
    }
    if ((nowMs - m_since) / 1000 < levelSeconds) {
        return false;
    }
    // Inattention that goes on starts a fresh stretch at the next call.
    m_timing = false;
    return true;
}

} // namespace monitor
