#pragma once

#include "EstimatorTypes.h"

#include <QtGlobal>

#include <map>

namespace monitor {

// Head and shoulder tilt codes of a FrameResult. The two sides are stored under the record
// file's "Left" and "Right" keys.
namespace tilt_code {
constexpr int kNotJudged = -1;
constexpr int kLevel = 0;
constexpr int kLeft = 1;  // the image's right side lower
constexpr int kRight = 2; // the image's left side lower
} // namespace tilt_code

// The two tilt sides and the bad-posture seconds counted for each.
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
    TiltSeconds m_headTiltSeconds{{tilt_code::kLeft, 0}, {tilt_code::kRight, 0}};
    TiltSeconds m_shoulderTiltSeconds{{tilt_code::kLeft, 0}, {tilt_code::kRight, 0}};
    int m_randomDistanceScore = 0;
    int m_randomPostureScore = 0;
};

} // namespace monitor
