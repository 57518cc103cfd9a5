#include "ExposureJudge.h"

namespace monitor {

ExposureJudge::Verdict ExposureJudge::judge(int status, qint64 nowMs)
{
    if (!m_armed) {
        return Verdict::None;
    }
    if (status >= 0) {
        // A frame was analysed and nobody was there: the picture is fine.
        m_timing = false;
        return Verdict::PictureFine;
    }
    if (!m_timing) {
        m_timing = true;
        m_since = nowMs;
        return Verdict::None;
    }
    if ((nowMs - m_since) / 1000 < kExposeSeconds) {
        return Verdict::None;
    }
    m_timing = false;
    m_armed = false;
    return Verdict::Notice;
}

} // namespace monitor
