#pragma once

#include "FrameResult.h"

#include <QJsonObject>

#include <string>

namespace tools {

// One analysed frame as JSON, every FrameResult field under its own name.
QJsonObject frameReport(const std::string& input, int frameIndex, const monitor::FrameResult& result,
                        double analysisMs);
// A frame that could not be used.
QJsonObject frameError(const std::string& input, int frameIndex, const std::string& error);
// One readable line for a person at a terminal.
std::string frameSummary(const std::string& input, int frameIndex, const monitor::FrameResult& result,
                         double analysisMs);

// Draws the boxes, the chosen head and the keypoints onto a copy of the frame.
cv::Mat drawFrameResult(const monitor::FrameResult& result);

} // namespace tools
