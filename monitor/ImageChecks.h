#pragma once

#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>

namespace monitor {

// Tests of a normalised frame for a closed lens shutter or a dark room.

using Histogram256 = std::array<float, 256>;

// Counts of grey levels 0..255 of channel 0.
Histogram256 histogram256(const cv::Mat& grey);
// Mean over the bins of 1 - |a - b| / max(a, b); equal bins count 1.
float histogramSimilarity(const Histogram256& a, const Histogram256& b);

// True when a grey picture shows no detail beyond sensor noise, as through a closed shutter, a
// hand or a cap over the lens.
bool hasNoDetail(const cv::Mat& grey);

// `reference` is the 64 x 64 grey picture of the closed shutter (empty when it is missing).
// Covered takes a histogram like the reference's and a picture without detail.
bool isCovered(const cv::Mat& frameBgr, const cv::Mat& reference);
bool isDark(const cv::Mat& frameBgr);

// The frame's status before analysis: covered (-2) is tested first, then dark (-1), else 0.
int32_t imageCheckStatus(const cv::Mat& frameBgr, const cv::Mat& reference);

} // namespace monitor
