#pragma once

#include "TodayStatistics.h"

#include <QtGlobal>

#include <deque>

namespace monitor {

// The posture samples of the last few seconds and the verdict on them: once the window spans the
// chosen level, a side that most samples lean to is bad posture; a short run of level samples
// forgives what came before. Keeps the day's bad-posture seconds, per side for head and shoulders.
class PostureWindow {
public:
    explicit PostureWindow(qint64 nowMs) : m_lastBadTime(nowMs) {}

    // Adds a sample; returns how many bad-posture verdicts it completes, each one calling for a
    // reminder.
    int add(int headCode, int shoulderCode, qint64 nowMs, int levelSeconds);
    // One verdict on the head's or the shoulders' last side.
    void recordBad(qint64 nowMs, bool head, int levelSeconds);
    // Empties the window; the day's counts stay.
    void reset();
    // A new day: no bad time yet.
    void startDay(qint64 nowMs);
    void continueDay(int badSeconds, const TiltSeconds& head, const TiltSeconds& shoulders);

    int sampleCount() const { return static_cast<int>(m_samples.size()); }
    int badSeconds() const { return m_badSeconds; }
    const TiltSeconds& headTiltSeconds() const { return m_headTiltSeconds; }
    const TiltSeconds& shoulderTiltSeconds() const { return m_shoulderTiltSeconds; }

private:
    struct Sample {
        int headCode;
        int shoulderCode;
        qint64 time;
    };

    void count(const Sample& sample, int step);
    void dropOldest();

    std::deque<Sample> m_samples;
    int m_headSide1Count = 0;
    int m_headSide2Count = 0;
    int m_shoulderSide1Count = 0;
    int m_shoulderSide2Count = 0;
    bool m_goodStreakStarted = false;
    int m_goodCount = 0;
    int m_lastHeadCode = tilt_code::kNotJudged;
    int m_lastShoulderCode = tilt_code::kNotJudged;
    qint64 m_lastBadTime;

    int m_badSeconds = 0;
    TiltSeconds m_headTiltSeconds{{tilt_code::kLeft, 0}, {tilt_code::kRight, 0}};
    TiltSeconds m_shoulderTiltSeconds{{tilt_code::kLeft, 0}, {tilt_code::kRight, 0}};
};

} // namespace monitor
