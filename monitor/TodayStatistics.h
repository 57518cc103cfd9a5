#pragma once

#include "EstimatorTypes.h"

#include <QtGlobal>

#include <map>

// Tilt sides 1 and 2 and the bad-posture seconds counted for each.
using TiltSeconds = std::map<int, int>;

// The day's snapshot read by the statistics pages and the record store, refreshed every minute,
// and the keeper of the last head pose.
class TodayStatistics {
public:
    // Draws this run's two display scores from a generator seeded with wallSeconds.
    explicit TodayStatistics(qint64 wallSeconds);

    // Looking at the screen: the last yaw within 28 degrees either way.
    bool isAttentive() const;

    void set(int workMinutes, int distanceMeasured, int postureMeasured, int distanceBad, int postureBad,
             const TiltSeconds& headTilt, const TiltSeconds& shoulderTilt);
    // All numbers to 0; the head pose stays.
    void reset();

    void setLastHeadPose(const HeadPoseAngles& pose) { m_lastHeadPose = pose; }
    HeadPoseAngles lastHeadPose() const { return m_lastHeadPose; }

    int workSeconds() const { return m_workSeconds; }
    int distanceMeasuredSeconds() const { return m_distanceMeasuredSeconds; }
    int postureMeasuredSeconds() const { return m_postureMeasuredSeconds; }
    int distanceBadSeconds() const { return m_distanceBadSeconds; }
    int postureBadSeconds() const { return m_postureBadSeconds; }
    const TiltSeconds& headTiltSeconds() const { return m_headTiltSeconds; }
    const TiltSeconds& shoulderTiltSeconds() const { return m_shoulderTiltSeconds; }

    int distanceGoodSeconds() const { return m_distanceMeasuredSeconds - m_distanceBadSeconds; }
    int postureGoodSeconds() const { return m_postureMeasuredSeconds - m_postureBadSeconds; }
    // Whole percent of watched time that was good; -1 while nothing was watched.
    int distanceGoodPercentage() const;
    int postureGoodPercentage() const;

    int randomDistanceScore() const { return m_randomDistanceScore; }
    int randomPostureScore() const { return m_randomPostureScore; }

private:
    HeadPoseAngles m_lastHeadPose;
    int m_workSeconds = 0;
    int m_distanceMeasuredSeconds = 0;
    int m_postureMeasuredSeconds = 0;
    int m_distanceBadSeconds = 0;
    int m_postureBadSeconds = 0;
    TiltSeconds m_headTiltSeconds{{1, 0}, {2, 0}};
    TiltSeconds m_shoulderTiltSeconds{{1, 0}, {2, 0}};
    int m_randomDistanceScore = 0;
    int m_randomPostureScore = 0;
};
