#pragma once

// The head-pose estimator's arithmetic around its network: the head crop and its min-max
// stretch, and the soft stagewise regression that turns three stage vectors into angles.

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <vector>

namespace estimators::head_pose {

constexpr int kInputSize = 64;
constexpr int kStages = 3;
constexpr int kFeatures = 16;
// The fourth output: x and y of the nose, the image-left and the image-right eye, as fractions of
// the input's side.
constexpr int kFacePointValues = 6;

using StageVector = std::array<float, kFeatures>;

// Trained parameters of one stage: dense layers W[out][in] and b[out].
struct StageHead {
    float shiftW[3][4];
    float shiftB[3];
    float centreW[3][4];
    float centreB[3];
    float binsW[9][8];
    float binsB[9];
};

// The 333 constants that belong to the shipped head-pose network.
const std::array<StageHead, kStages>& trainedStageHeads();

// The box without its last row and column, clipped to the frame; empty when nothing is left.
cv::Rect headCrop(const HeadRect& head, int rows, int cols);

// Writes the crop, resized to 64 x 64 and stretched to 0..255, into `input` (CV_32FC3).
void writeHeadPoseInput(const cv::Mat& frame, const cv::Rect& crop, cv::Mat& input, cv::Mat& resized,
                        cv::Mat& stretched);

// Yaw, pitch and roll in degrees.
HeadPoseAngles regressAngles(const std::array<StageVector, kStages>& stages,
                             const std::array<StageHead, kStages>& heads);

// The face points of the fourth output in frame pixels. The mesh reads the eye line about as short
// of the true tilt as it reads roll, so the eyes are turned about their midpoint by the roll gain.
FacePoints facePointsOf(const float* values, const cv::Rect& crop);

bool outputsFit(const std::vector<cv::Mat>& outputs);

} // namespace estimators::head_pose
