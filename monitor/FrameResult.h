#pragma once

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <vector>

namespace monitor {

// Image-check outcome codes carried in FrameResult::status.
namespace frame_status {
constexpr int32_t kAnalysed = 0;
constexpr int32_t kDark = -1;
constexpr int32_t kCovered = -2;
} // namespace frame_status

// One frame's measurement. Copies share the pixel data (cv::Mat is reference-counted).
struct FrameResult {
    cv::Mat frame; // 640 x 480, 8-bit, 3 channels as captured
    HeadPoseAngles headPose;
    std::vector<DetectionBox> headBoxes; // detector order, descending score
    int32_t selectedHead = -1;
    float distanceCm = -1.0f;
    PosePoint leftShoulderPoint;  // (0, 0) = not found
    PosePoint rightShoulderPoint; // (0, 0) = not found
    int32_t headTiltCode = -1;
    float headAngle = kAngleNotMeasured;
    int32_t shoulderTiltCode = -1;
    float shoulderAngle = kAngleNotMeasured;
    int32_t status = frame_status::kAnalysed;
    bool postureFrame = false;
    // All eight keypoints of the last pose step, for the posture guide and diagnostics.
    UpperBodyPose keypoints;

    // Back to the values before analysis.
    void reset() { *this = FrameResult(); }
};

} // namespace monitor
