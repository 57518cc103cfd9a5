/*
 * Turns one FrameResult into the forms the tool can show: a JSON object, a line of text or a
 * picture. The JSON form copies the values as they are, including those the analysis left at their
 * defaults, and leaves their reading to the consumer. The text form looks at the status first and
 * the chosen head second, and prints measurements only when both allow it. None of the functions
 * changes the result or keeps anything between calls.
 */
#include "FrameReport.h"

#include <QJsonArray>

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace tools {

namespace {

// A point at 0, 0 is written out like any other, so the keys x and y are present in every report.
QJsonObject point(PosePoint p)
{
    return QJsonObject{{"x", p.x}, {"y", p.y}};
}

} // namespace

// Nothing is filtered by status. A result whose shoulders were not measured still reports them,
// for example with the default code -1 and angle -1000, so readers must know these values.
// QJsonObject sorts its keys, so the order of the list below does not show in the output.
QJsonObject frameReport(const std::string& input, int frameIndex, const monitor::FrameResult& result,
                        double analysisMs)
{
    QJsonArray boxes;
    for (const DetectionBox& b : result.headBoxes)
        boxes.append(QJsonObject{{"x", b.x},
                                 {"y", b.y},
                                 {"width", b.width},
                                 {"height", b.height},
                                 {"rawWidth", b.rawWidth},
                                 {"score", b.score}});
    // Keypoints are bare [x, y] pairs, known only by their position: index 7 is the image-right
    // ear. The order of `points` is therefore part of the output format and must match the usage
    // text.
    QJsonArray keypoints;
    for (const PosePoint& p : result.keypoints.points)
        keypoints.append(QJsonArray{p.x, p.y});
    return QJsonObject{
        {"input", QString::fromStdString(input)},
        {"frame", frameIndex},
        {"status", result.status},
        {"headBoxes", boxes},
        {"selectedHead", result.selectedHead},
        {"distanceCm", result.distanceCm},
        {"headPose", QJsonObject{{"yaw", result.headPose.yaw},
                                 {"pitch", result.headPose.pitch},
                                 {"roll", result.headPose.roll}}},
        {"leftShoulderPoint", point(result.leftShoulderPoint)},
        {"rightShoulderPoint", point(result.rightShoulderPoint)},
        {"headTiltCode", result.headTiltCode},
        {"headAngle", result.headAngle},
        {"shoulderTiltCode", result.shoulderTiltCode},
        {"shoulderAngle", result.shoulderAngle},
        {"postureFrame", result.postureFrame},
        {"keypoints", keypoints},
        {"analysisMs", analysisMs},
    };
}

// Shares the keys input and frame with frameReport; the key "error" is what tells the two kinds of
// line apart.
QJsonObject frameError(const std::string& input, int frameIndex, const std::string& error)
{
    return QJsonObject{{"input", QString::fromStdString(input)},
                       {"frame", frameIndex},
                       {"error", QString::fromStdString(error)}};
}

std::string frameSummary(const std::string& input, int frameIndex, const monitor::FrameResult& result,
                         double analysisMs)
{
    // snprintf never writes past the buffer and always terminates it, so a very long input path
    // cuts off the end of the line instead of overflowing.
    char line[512];
    // A status other than analysed or covered is worded as "too dark", so a new status value needs
    // its own case here.
    if (result.status != monitor::frame_status::kAnalysed) {
        std::snprintf(line, sizeof line, "%s #%d: %s", input.c_str(), frameIndex,
                      result.status == monitor::frame_status::kCovered ? "lens covered" : "too dark");
        return line;
    }
    // A negative index means no head was chosen, so there is no distance or angle to print, though
    // heads may have been found.
    if (result.selectedHead < 0) {
        std::snprintf(line, sizeof line, "%s #%d: %zu head(s), nobody chosen (%.1f ms)", input.c_str(),
                      frameIndex, result.headBoxes.size(), analysisMs);
        return line;
    }
    std::snprintf(line, sizeof line,
                  "%s #%d: distance %.1f cm, yaw %.1f pitch %.1f roll %.1f, head tilt %d (%.1f deg), "
                  "shoulder tilt %d (%.1f deg)%s (%.1f ms)",
                  input.c_str(), frameIndex, result.distanceCm, result.headPose.yaw, result.headPose.pitch,
                  result.headPose.roll, result.headTiltCode, result.headAngle, result.shoulderTiltCode,
                  result.shoulderAngle, result.postureFrame ? "" : " [no pose this frame]", analysisMs);
    return line;
}

cv::Mat drawFrameResult(const monitor::FrameResult& result)
{
    // Copying a cv::Mat shares its pixels. Without clone() the boxes would be drawn into the
    // caller's frame.
    cv::Mat canvas = result.frame.clone();
    for (size_t i = 0; i < result.headBoxes.size(); ++i) {
        const DetectionBox& b = result.headBoxes[i];
        // With selectedHead at -1 no index matches, and every box gets the thin amber outline
        // instead of the thick green one. Colours are in OpenCV's blue, green, red order.
        const bool chosen = static_cast<int>(i) == result.selectedHead;
        cv::rectangle(canvas, cv::Rect(b.x, b.y, b.width, b.height),
                      chosen ? cv::Scalar(0, 255, 0) : cv::Scalar(0, 200, 255), chosen ? 2 : 1);
    }
    // One colour per keypoint, in index order. If Count grows without a new entry here, the added
    // keypoint gets a zero Scalar and is drawn black.
    static const cv::Scalar kColours[UpperBodyPose::Count] = {{0, 0, 255},   {255, 255, 255}, {255, 0, 0},
                                                              {255, 0, 255}, {0, 255, 255},   {0, 128, 255},
                                                              {255, 255, 0}, {128, 255, 0}};
    for (int i = 0; i < UpperBodyPose::Count; ++i) {
        const PosePoint p = result.keypoints[i];
        // Exactly 0, 0 is treated as "no point" and skipped. A point on just one edge, such as 0,
        // 12, is still drawn.
        if (p.x != 0.0f || p.y != 0.0f)
            cv::circle(canvas, cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)), 4, kColours[i],
                       cv::FILLED);
    }
    return canvas;
}

} // namespace tools
