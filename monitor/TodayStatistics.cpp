/*
 * Holds the day's numbers as last handed over by set() and derives percentages from them on
 * request. It counts nothing itself: set() replaces every total, while the head pose is kept apart
 * and survives both set() and reset().
 */
#include "TodayStatistics.h"

#include <random>

namespace monitor {

namespace {
constexpr float kAttentiveYaw = 28.0f;

int goodPercentage(int measured, int bad)
{
    // Integer division drops the fraction: 3 measured and 1 bad give 200 / 3 = 66. The early -1
    // also avoids dividing by zero.
    return measured < 1 ? -1 : (measured - bad) * 100 / measured;
}

// Clears the counts but keeps the keys, so both tilt sides remain present after a reset.
void zeroValues(TiltSeconds& seconds)
{
    for (auto& entry : seconds) {
        entry.second = 0;
    }
}
} // namespace

TodayStatistics::TodayStatistics(qint64 wallSeconds)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(wallSeconds));
    // The remainder is 0 to 9, so each score lies between 80 and 89.
    m_randomDistanceScore = 80 + static_cast<int>(random() % 10);
    m_randomPostureScore = 80 + static_cast<int>(random() % 10);
}

bool TodayStatistics::isAttentive() const
{
    return m_lastHeadPose.yaw >= -kAttentiveYaw && m_lastHeadPose.yaw <= kAttentiveYaw;
}

void TodayStatistics::set(int workMinutes, int distanceMeasured, int postureMeasured, int distanceBad,
                          int postureBad, const TiltSeconds& headTilt, const TiltSeconds& shoulderTilt)
{
    m_workSeconds = workMinutes * 60;
    m_distanceMeasuredSeconds = distanceMeasured;
    m_postureMeasuredSeconds = postureMeasured;
    m_distanceBadSeconds = distanceBad;
    m_postureBadSeconds = postureBad;
    m_headTiltSeconds = headTilt;
    m_shoulderTiltSeconds = shoulderTilt;
}

void TodayStatistics::reset()
{
    m_workSeconds = 0;
    m_distanceMeasuredSeconds = 0;
    m_postureMeasuredSeconds = 0;
    m_distanceBadSeconds = 0;
    m_postureBadSeconds = 0;
    zeroValues(m_headTiltSeconds);
    zeroValues(m_shoulderTiltSeconds);
}

int TodayStatistics::distanceGoodPercentage() const
{
    return goodPercentage(m_distanceMeasuredSeconds, m_distanceBadSeconds);
}

int TodayStatistics::postureGoodPercentage() const
{
    return goodPercentage(m_postureMeasuredSeconds, m_postureBadSeconds);
}

} // namespace monitor
