#pragma once

#include <opencv2/core/mat.hpp>

namespace monitor {

// Frame preparation on the capture thread, before the image checks and the analysis.

namespace normalize_code {
constexpr int kOk = 0;
constexpr int kEmpty = -1;
constexpr int kTooSmall = -2;
constexpr int kTallerThanFourByThree = -3;
} // namespace normalize_code

// Crops a wide frame to its centre 4:3 columns and scales it to 640 x 480 into `out`.
// Prints the reason and returns a negative code for a frame it cannot use.
int normalizeFrame(const cv::Mat& frameBgr, cv::Mat& out);

// True when a B, G, R frame really carries NV12 or MJPG bytes, a known capture back-end fault.
bool isMistypedFrame(const cv::Mat& frameBgr);

} // namespace monitor
