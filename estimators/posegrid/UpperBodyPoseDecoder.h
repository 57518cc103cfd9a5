#pragma once

// The pose estimator's arithmetic around its network: input scaling and padding, peak search in
// the keypoint maps, shoulder plausibility and the head and shoulder tilt rules.

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <vector>

namespace estimators::upper_body {

constexpr int kInputHeight = 112;
constexpr int kInputWidth = 144;
constexpr int kScaledHeight = 105;
constexpr int kStride = 8;
constexpr int kMapChannels = 9;

using KeypointMaps = std::array<cv::Mat, UpperBodyPose::Count>;

// Checks the frame and writes it, scaled to 105 rows and padded to 112 x 144, into `input`
// (CV_32FC3, samples 0..255). Returns 0 or the export's input error code after printing its line.
int32_t writePoseInput(const cv::Mat& frameRgb, cv::Mat& input, cv::Mat& resized, cv::Mat& padded,
                       float& scale);

// Copies channels 0..7 of the NHWC output [1, H, W, C] into one H x W map each, values <= 0.1 as 0.
void extractKeypointMaps(const cv::Mat& output, KeypointMaps& maps);

struct KeypointSearch {
    UpperBodyPose pose;
    float leftShoulderPeak = 0.0f;
    float rightShoulderPeak = 0.0f;
};

// Frame position of the peak at (row, col) of the region searched for `box`.
PosePoint keypointAt(int regionRow, int regionCol, const DetectionBox& box, float scale);

// Finds each keypoint as the strongest cell of its upscaled map inside the box. Neck and
// shoulders are searched only in a head-shoulder box.
KeypointSearch searchKeypoints(const KeypointMaps& maps, const DetectionBox& box, float scale, int frameRows,
                               bool boxIsHeadShoulder);

// Drops shoulders that a box at the frame's side or crossed positions make doubtful.
void applyShoulderPlausibility(KeypointSearch& search, const DetectionBox& box, int frameCols);

// Degrees in [0, 180] between the directions P->Q and R->S.
float angleBetween(PosePoint p, PosePoint q, PosePoint r, PosePoint s);

// 1 turned, 0 not turned, -1 undecided.
int turnedHead(const UpperBodyPose& pose);

void judgeHeadTilt(const UpperBodyPose& pose, int32_t& code, float& angle);
void judgeShoulderTilt(const UpperBodyPose& pose, bool boxIsHeadShoulder, int32_t& code, float& angle);

bool outputsFit(const std::vector<cv::Mat>& outputs);

} // namespace estimators::upper_body
