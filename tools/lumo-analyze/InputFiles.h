#pragma once

#include <opencv2/core/mat.hpp>

#include <functional>
#include <string>
#include <vector>

namespace tools {

// Inputs named on the command line; folders expand to their regular image and video files in
// name order.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs);

using FrameSink = std::function<void(int frameIndex, const cv::Mat& frameBgr)>;

// Hands every frame of an image or video file to `onFrame`. False, with the reason in `error`,
// when the input is no regular file or cannot be decoded; no exception leaves this call.
bool readFrames(const std::string& path, const FrameSink& onFrame, std::string& error);

} // namespace tools
