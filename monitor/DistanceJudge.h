#pragma once

#include <QtGlobal>

namespace monitor {

// Too close for long enough: each five seconds spent nearer than the threshold (outside the
// quiet time after a reminder) count as bad time and call for a reminder.
class DistanceJudge {
public:
    static constexpr int kTooCloseSeconds = 5;

    enum class Verdict { None, FarEnough, TooClose };

    // armed: the distance reminder is out of its quiet time.
    Verdict judge(int distanceCm, int thresholdCm, bool armed, qint64 nowMs);
    void reset() { m_timing = false; }

    int badSeconds() const { return m_badSeconds; }
    void setBadSeconds(int seconds) { m_badSeconds = seconds; }

private:
    bool m_timing = false;
    qint64 m_since = 0;
    int m_badSeconds = 0;
};

} // namespace monitor
