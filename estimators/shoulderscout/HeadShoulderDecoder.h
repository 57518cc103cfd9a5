#pragma once

// The detector's arithmetic around its network: letterbox input, decoding of the raw outputs,
// non-maximum suppression and squaring of head boxes.

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <vector>

namespace estimators::head_shoulder {

constexpr int kInputWidth = 224;
constexpr int kInputHeight = 160;
constexpr float kScoreThreshold = 0.1f;
constexpr float kOverlapThreshold = 0.45f;
constexpr int kChannelsPerGroup = 6;

// How network-input pixels map back to frame pixels.
struct Letterbox {
    float scale = 1.0f; // frame pixels per network pixel
    int dx = 0;
    int dy = 0;
};

// `shrink` below 1 lays the frame smaller into the middle of the input: a face that fills the
// frame is larger than the network's biggest anchors and is only found at that size.
Letterbox letterboxFor(int rows, int cols, float shrink = 1.0f);

// Writes the frame, resized (times `shrink`) and padded to 224 x 160 and scaled to [0, 1], into
// `input` (160 x 224, CV_32FC3). `resized` and `padded` are scratch images kept between calls.
void writeLetterboxedInput(const cv::Mat& frame, cv::Mat& input, cv::Mat& resized, cv::Mat& padded,
                           float shrink = 1.0f);

// Appends the candidates of one output [1, C >= 12, D2, D3, D4]: group 0 (head-shoulder) to
// `bodies`, group 1 (head) to `heads`.
void decodeOutput(const cv::Mat& output, const Letterbox& letterbox, int rows, int cols,
                  std::vector<DetectionBox>& bodies, std::vector<DetectionBox>& heads);

float overlapRatio(const DetectionBox& a, const DetectionBox& b);

// Greedy suppression, strongest first; appends the survivors to `out`. Reorders `candidates`.
void suppress(std::vector<DetectionBox>& candidates, std::vector<DetectionBox>& out);

// Makes each head box square around its shorter side; drops those that leave the frame.
void appendSquaredHeads(const std::vector<DetectionBox>& heads, int rows, int cols,
                        std::vector<DetectionBox>& out);

bool outputsFit(const std::vector<cv::Mat>& outputs);

} // namespace estimators::head_shoulder
