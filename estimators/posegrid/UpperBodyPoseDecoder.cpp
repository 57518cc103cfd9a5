/*
 * Turns a 4:3 frame into the network's 112 x 144 float input, and turns the network's output back
 * into keypoints in frame pixels, then into tilt codes and angles. The whole-frame path runs from
 * writePoseInput through extractKeypointMaps and searchKeypoints to applyShoulderPlausibility; the
 * closer look builds a FaceView, writes it with writeFaceInput and reads its maps with
 * searchFaceKeypoints. Nothing is remembered between calls, so the scale or view that wrote an
 * input must also be handed to the search that reads its peaks. A point at (0, 0) stands for a
 * keypoint not found.
 */
#include "UpperBodyPoseDecoder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace estimators::upper_body {

namespace {

constexpr float kMapFloor = 0.1f;
constexpr float kPeakThreshold = 0.1f;
constexpr float kEyeThresholdNearTop = 0.8f;
constexpr float kEyeThresholdNearBottom = 0.6f;
// Both margins are in frame pixels, not input pixels, so they do not grow with the frame.
constexpr int kEdgeRows = 25;
constexpr int kSideMargin = 10;
constexpr float kShoulderConfidence = 0.8f;
constexpr float kShoulderConfidenceGap = 0.1f;
// Degrees between the eye line and the vertical, 90 being level. The band is not symmetric: 8
// degrees are allowed on one side and 6.1 on the other.
constexpr float kLevelHeadLow = 82.0f;
constexpr float kLevelHeadHigh = 96.1f;
constexpr float kTurnedHeadRatio = 1.7f;
constexpr float kRightLowerLimit = 4.7f;
constexpr float kLeftLowerLimit = 4.4f;
constexpr float kDegreesPerRadian = 180.0f / 3.14159265f;
// About 2.34, so a head-shoulder box 469 pixels wide stands for a head about 200 wide.
constexpr float kHeadShoulderWidthInHeads = 3.40f / 1.45f;
constexpr float kFaceViewWidthInHeads = 1.6f;
// Ear to ear is about two thirds of a head box (measured on the portraits of the tests).
constexpr float kEarSpanInHeads = 0.65f;
constexpr float kFaceViewDropInHeads = 0.1f;

// Eyes need a stronger peak when the box comes close to the frame's top or bottom. The top is
// tested first, so a box close to both gets 0.8. With 480 rows, a box from 100 to 470 leaves 10
// rows below it and gets 0.6.
float eyeThresholdFor(const DetectionBox& box, int frameRows)
{
    if (box.y < kEdgeRows)
        return kEyeThresholdNearTop;
    if (frameRows - (box.y + box.height) < kEdgeRows)
        return kEyeThresholdNearBottom;
    return kPeakThreshold;
}

// Prints the line and hands the code back, so that a caller can return in one statement. The flush
// makes the line appear at once even when stdout is buffered.
int32_t reject(const char* line, int32_t code)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
    return code;
}

// Both coordinates must be zero: a point on column 0 or row 0 alone still counts as found here,
// unlike in judgeShoulderTilt.
bool missing(PosePoint p)
{
    return p.x == 0.0f && p.y == 0.0f;
}

float distance(PosePoint a, PosePoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

struct Peak {
    float value = 0.0f;
    int row = 0;
    int col = 0;
};

// First maximum in row-major order of map[rowBegin, rowEnd) x [colBegin, colEnd), clipped to the map.
Peak findPeak(const cv::Mat& map, int rowBegin, int rowEnd, int colBegin, int colEnd)
{
    // Row and column are counted from the rowBegin and colBegin passed in, not from the clipped
    // start: with rowBegin -3, map row 0 is reported as 3. A region without cells leaves value 0,
    // which passes none of the thresholds.
    Peak peak;
    bool any = false;
    for (int r = std::max(rowBegin, 0); r < std::min(rowEnd, map.rows); ++r) {
        const float* row = map.ptr<float>(r);
        for (int c = std::max(colBegin, 0); c < std::min(colEnd, map.cols); ++c) {
            // The flag lets the first cell win even if it is negative, which cubic upscaling can
            // produce next to a peak. The strict comparison keeps the earliest of equal cells.
            if (!any || row[c] > peak.value) {
                peak = {row[c], r - rowBegin, c - colBegin};
                any = true;
            }
        }
    }
    return peak;
}

// Same size and type as the blob view, so the conversion writes into the blob itself.
void toNetworkInput(cv::Mat& image, cv::Mat& input, FrameOrder order)
{
    // The swap overwrites `image`, so callers pass their padded or warped scratch image and never
    // the frame itself.
    if (order == FrameOrder::Bgr)
        cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
    image.convertTo(input, CV_32F);
}

} // namespace

int32_t writePoseInput(const cv::Mat& frame, cv::Mat& input, cv::Mat& resized, cv::Mat& padded, float& scale,
                       FrameOrder order)
{
    if (frame.empty() || frame.type() != CV_8UC3)
        return reject("input image error", estimators::code::kInputError);
    // The exact comparison works because 0.75 has an exact float form: 480 / 640 passes, 360 / 640
    // gives 0.5625 and fails. The check for an empty frame has to come first, as it keeps the
    // division from meeting zero columns.
    if (static_cast<float>(frame.rows) / static_cast<float>(frame.cols) != 0.75f)
        return reject("input image is not 4:3!", estimators::code::kInputNotFourByThree);
    scale = static_cast<float>(kScaledHeight) / static_cast<float>(frame.rows);
    cv::resize(frame, resized, cv::Size(), scale, scale, cv::INTER_CUBIC);
    // Rounds each side up to a multiple of the stride; the outer remainder turns a full stride
    // into 0. For 480 x 640 the scaled image is 105 x 140, so 7 rows and 4 columns are added. They
    // go to the bottom and right only, so the origin stays put and the way back to the frame needs
    // just the scale.
    const int bottom = (kStride - resized.rows % kStride) % kStride;
    const int right = (kStride - resized.cols % kStride) % kStride;
    cv::copyMakeBorder(resized, padded, 0, bottom, 0, right, cv::BORDER_CONSTANT, cv::Scalar::all(128));
    // Must come before the conversion, which would give `input` a new buffer if the sizes
    // differed, and the samples would then miss the blob it views.
    if (padded.rows != kInputHeight || padded.cols != kInputWidth)
        return reject("input image size error!", estimators::code::kInputWrongSize);
    toNetworkInput(padded, input, order);
    return estimators::code::kOk;
}

// Relies on what outputsFit checks: four dimensions, float samples, enough channels and one
// continuous block, since the whole output is read through a single pointer.
void extractKeypointMaps(const cv::Mat& output, KeypointMaps& maps)
{
    const int h = output.size[1];
    const int w = output.size[2];
    const int channels = output.size[3];
    const float* data = output.ptr<float>();
    for (int c = 0; c < UpperBodyPose::Count; ++c) {
        maps[c].create(h, w, CV_32F);
        for (int row = 0; row < h; ++row) {
            float* out = maps[c].ptr<float>(row);
            for (int col = 0; col < w; ++col) {
                // Channels are interleaved per cell. With 18 columns and 9 channels, row 2, column
                // 3, channel 4 is element (2 * 18 + 3) * 9 + 4 = 355.
                const float value = data[(row * w + col) * channels + c];
                out[col] = value > kMapFloor ? value : 0.0f;
            }
        }
    }
}

PosePoint keypointAt(int regionRow, int regionCol, const DetectionBox& box, float scale)
{
    // The offset inside the region is divided by the scale and truncated before the box corner is
    // added. With scale 0.21875, column 20 becomes 91.43, then 91, and with a box at 200 the
    // result is 291.
    return PosePoint{static_cast<float>(static_cast<int>(regionCol / static_cast<double>(scale)) + box.x),
                     static_cast<float>(static_cast<int>(regionRow / static_cast<double>(scale)) + box.y)};
}

KeypointSearch searchKeypoints(const KeypointMaps& maps, const DetectionBox& box, float scale, int frameRows,
                               bool boxIsHeadShoulder, bool faceKnown)
{
    KeypointSearch search;
    const int x1 = box.x;
    const int y1 = box.y;
    const int x2 = box.x + box.width;
    const int y2 = box.y + box.height;
    // The box edges in input pixels, truncated. At scale 0.21875 a box from 200 to 400 covers
    // columns 43 to 86.
    const int rowBegin = static_cast<int>(static_cast<float>(y1) * scale);
    const int rowEnd = static_cast<int>(static_cast<float>(y2) * scale);
    const int colBegin = static_cast<int>(static_cast<float>(x1) * scale);
    const int colEnd = static_cast<int>(static_cast<float>(x2) * scale);

    const float eyeThreshold = eyeThresholdFor(box, frameRows);

    cv::Mat upscaled;
    for (int i = 0; i < UpperBodyPose::Count; ++i) {
        const bool shoulderPart =
            i == UpperBodyPose::Neck || i == UpperBodyPose::LeftShoulder || i == UpperBodyPose::RightShoulder;
        const bool facePart =
            i == UpperBodyPose::Nose || i == UpperBodyPose::LeftEye || i == UpperBodyPose::RightEye;
        // A skipped part keeps its point at (0, 0), and a skipped shoulder also keeps its peak at
        // 0.
        if ((shoulderPart && !boxIsHeadShoulder) || (facePart && faceKnown))
            continue;
        cv::resize(maps[i], upscaled, cv::Size(), kStride, kStride, cv::INTER_CUBIC);
        const Peak peak = findPeak(upscaled, rowBegin, rowEnd, colBegin, colEnd);
        // The shoulder peaks are kept even when they fail the threshold below, because
        // applyShoulderPlausibility compares them.
        if (i == UpperBodyPose::LeftShoulder)
            search.leftShoulderPeak = peak.value;
        if (i == UpperBodyPose::RightShoulder)
            search.rightShoulderPeak = peak.value;
        const bool eye = i == UpperBodyPose::LeftEye || i == UpperBodyPose::RightEye;
        if (peak.value > (eye ? eyeThreshold : kPeakThreshold))
            search.pose[i] = keypointAt(peak.row, peak.col, box, scale);
    }
    return search;
}

void applyShoulderPlausibility(KeypointSearch& search, const DetectionBox& box, int frameCols)
{
    PosePoint& left = search.pose[UpperBodyPose::LeftShoulder];
    PosePoint& right = search.pose[UpperBodyPose::RightShoulder];
    const float leftPeak = search.leftShoulderPeak;
    const float rightPeak = search.rightShoulderPeak;
    const bool nearSide = box.x < kSideMargin || box.x + box.width > frameCols - kSideMargin;
    // Beside the frame's side both shoulders go when at least one peak is below 0.8 and the two
    // differ by 0.1 or more. Peaks of 0.5 and 0.9 are dropped; 0.5 and 0.55 stay.
    if (nearSide && (leftPeak < kShoulderConfidence || rightPeak < kShoulderConfidence) &&
        std::fabs(leftPeak - rightPeak) >= kShoulderConfidenceGap) {
        left = PosePoint{};
        right = PosePoint{};
    }
    // The left shoulder is expected at the smaller x. A right shoulder that was not found has x 0
    // and also lands here, but its peak is then the weaker one, so the left survives. Equal peaks
    // keep the left.
    if (left.x > right.x) {
        if (rightPeak > leftPeak)
            left = PosePoint{};
        else
            right = PosePoint{};
    }
}

float angleBetween(PosePoint p, PosePoint q, PosePoint r, PosePoint s)
{
    const float a1 = std::atan2(q.y - p.y, q.x - p.x) * kDegreesPerRadian;
    const float a2 = std::atan2(s.y - r.y, s.x - r.x) * kDegreesPerRadian;
    // atan2 gives -180 to 180 degrees. Angles on the same side of zero are subtracted; on opposite
    // sides their sizes add up, and a sum above 180 is taken the short way round: -135 and 135 add
    // to 270, giving 90.
    if (a1 * a2 >= 0.0f)
        return std::fabs(a1 - a2);
    const float sum = std::fabs(a1) + std::fabs(a2);
    return sum > 180.0f ? 360.0f - sum : sum;
}

int turnedHead(const UpperBodyPose& pose)
{
    const PosePoint nose = pose[UpperBodyPose::Nose];
    const PosePoint leftEye = pose[UpperBodyPose::LeftEye];
    const PosePoint rightEye = pose[UpperBodyPose::RightEye];
    const PosePoint leftEar = pose[UpperBodyPose::LeftEar];
    const PosePoint rightEar = pose[UpperBodyPose::RightEar];
    if (missing(leftEye) || missing(rightEye) || missing(nose))
        return 1;
    const auto complete = [](PosePoint p) { return p.x != 0.0f && p.y != 0.0f; };
    // The distance test needs exactly one usable ear to compare; with none or both, the answer
    // stays undecided.
    if ((missing(leftEar) && missing(rightEar)) || (complete(leftEar) && complete(rightEar)))
        return -1;
    const bool useRight = !missing(rightEar);
    const float a = useRight ? distance(rightEar, rightEye) : distance(leftEar, leftEye);
    const float b = useRight ? distance(nose, rightEye) : distance(nose, leftEye);
    // An ear far from its eye, compared with the nose, means a turned head: 60 against 28.3 gives
    // 2.1, while 20 against 28.3 gives 0.7. The small addend avoids dividing by zero when nose and
    // eye coincide.
    return a / (b + 0.000001f) > kTurnedHeadRatio ? 1 : 0;
}

void judgeHeadTilt(const UpperBodyPose& pose, int32_t& code, float& angle)
{
    const int turned = turnedHead(pose);
    const auto nearOrigin = [](PosePoint p) { return p.x < 0.000001f && p.y < 0.000001f; };
    const PosePoint leftEye = pose[UpperBodyPose::LeftEye];
    const PosePoint rightEye = pose[UpperBodyPose::RightEye];
    // Tested before the turned result is used, because turnedHead also returns 1 for a missing eye
    // and the code would become 0 instead of -1.
    if (nearOrigin(rightEye) || nearOrigin(leftEye)) {
        angle = kAngleNotMeasured;
        code = -1;
        return;
    }
    // Measured against the vertical, so a level eye line gives 90. An image-right eye 10 lower
    // over a width of 40 gives 75.96 and code 1. A turned head forces code 0 but still reports its
    // angle; an undecided one does not.
    angle = angleBetween(leftEye, rightEye, PosePoint{0.0f, 0.0f}, PosePoint{0.0f, 2.0f});
    if ((angle > kLevelHeadLow && angle < kLevelHeadHigh) || turned == 1)
        code = 0;
    else
        code = angle <= kLevelHeadLow ? 1 : 2;
}

void judgeShoulderTilt(const UpperBodyPose& pose, bool boxIsHeadShoulder, int32_t& code, float& angle)
{
    const PosePoint left = pose[UpperBodyPose::LeftShoulder];
    const PosePoint right = pose[UpperBodyPose::RightShoulder];
    if (!boxIsHeadShoulder || left.x == 0.0f || left.y == 0.0f || right.x == 0.0f || right.y == 0.0f) {
        angle = kAngleNotMeasured;
        code = -1;
        return;
    }
    // Measured against the horizontal. The result is small only while the left shoulder has the
    // smaller x; crossed shoulders would read near 180. The two limits differ, so 4.57 degrees is
    // level when the right is lower and a tilt when the left is.
    angle = angleBetween(left, right, PosePoint{0.0f, 0.0f}, PosePoint{1.0f, 0.0f});
    if (left.y < right.y)
        code = angle > kRightLowerLimit ? 1 : 0;
    else
        code = angle > kLeftLowerLimit ? 2 : 0;
}

float headWidthOf(const DetectionBox& box, bool boxIsHeadShoulder, const UpperBodyPose& pose)
{
    const float width = static_cast<float>(box.width);
    const float fromBox = boxIsHeadShoulder ? width / kHeadShoulderWidthInHeads : width;
    const PosePoint leftEar = pose[UpperBodyPose::LeftEar];
    const PosePoint rightEar = pose[UpperBodyPose::RightEar];
    if (missing(leftEar) || missing(rightEar))
        return fromBox;
    // The ears can only widen the estimate: 143 pixels between them mean a head of 220, which
    // replaces a box estimate of 200 but not one of 240.
    return std::max(fromBox, distance(leftEar, rightEar) / kEarSpanInHeads);
}

FaceView faceViewAround(PosePoint faceCentre, float headWidth)
{
    FaceView view;
    // Input pixels per frame pixel: a head 100 wide gives 144 / 160 = 0.9. The lower bound of 1
    // keeps a box without width from dividing by zero.
    view.scale = static_cast<float>(kInputWidth) / (kFaceViewWidthInHeads * std::max(headWidth, 1.0f));
    const float centreY = faceCentre.y + kFaceViewDropInHeads * headWidth;
    view.originX = faceCentre.x - 0.5f * kInputWidth / view.scale;
    view.originY = centreY - 0.5f * kInputHeight / view.scale;
    return view;
}

bool faceCentreOf(const UpperBodyPose& pose, PosePoint& centre)
{
    float x = 0.0f, y = 0.0f;
    int found = 0;
    for (int i : {UpperBodyPose::Nose, UpperBodyPose::LeftEye, UpperBodyPose::RightEye}) {
        if (missing(pose[i]))
            continue;
        x += pose[i].x;
        y += pose[i].y;
        ++found;
    }
    if (found == 0)
        return false;
    // The average covers only the points found, so one eye alone becomes the centre. On failure
    // `centre` is left untouched.
    centre = PosePoint{x / found, y / found};
    return true;
}

void writeFaceInput(const cv::Mat& frame, const FaceView& view, cv::Mat& input, cv::Mat& warped,
                    FrameOrder order)
{
    // Maps frame to view: x becomes (x - originX) * scale. warpAffine inverts this matrix itself,
    // as no inverse flag is passed. The grey border has equal channels, so a later swap does not
    // change it.
    const cv::Matx23f toInput(view.scale, 0.0f, -view.originX * view.scale, 0.0f, view.scale,
                              -view.originY * view.scale);
    cv::warpAffine(frame, warped, toInput, cv::Size(kInputWidth, kInputHeight), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(128));
    toNetworkInput(warped, input, order);
}

void searchFaceKeypoints(const KeypointMaps& maps, const FaceView& view, const DetectionBox& box,
                         int frameRows, UpperBodyPose& pose)
{
    const auto toInput = [&](float frameX, float frameY) {
        // Floor rather than truncation, since box corners left of or above the view become
        // negative: frame x 0 with origin 220 and scale 0.9 gives -198.
        return cv::Point(static_cast<int>(std::floor((frameX - view.originX) * view.scale)),
                         static_cast<int>(std::floor((frameY - view.originY) * view.scale)));
    };
    const cv::Point begin = toInput(static_cast<float>(box.x), static_cast<float>(box.y));
    const cv::Point end =
        toInput(static_cast<float>(box.x + box.width), static_cast<float>(box.y + box.height));
    const float eyeThreshold = eyeThresholdFor(box, frameRows);
    UpperBodyPose found{};
    cv::Mat upscaled;
    for (int i : {UpperBodyPose::Nose, UpperBodyPose::LeftEye, UpperBodyPose::RightEye,
                  UpperBodyPose::LeftEar, UpperBodyPose::RightEar}) {
        cv::resize(maps[i], upscaled, cv::Size(), kStride, kStride, cv::INTER_CUBIC);
        const int rowBegin = std::max(begin.y, 0);
        const int colBegin = std::max(begin.x, 0);
        const Peak peak = findPeak(upscaled, rowBegin, end.y, colBegin, end.x);
        const bool eye = i == UpperBodyPose::LeftEye || i == UpperBodyPose::RightEye;
        // Adding the region's start gives the view pixel, which is then divided by the scale and
        // moved by the origin: column 75 with origin 220 and scale 0.9 becomes 303.3, cut to 303.
        if (peak.value > (eye ? eyeThreshold : kPeakThreshold))
            found[i] = PosePoint{std::trunc(view.originX + (colBegin + peak.col) / view.scale),
                                 std::trunc(view.originY + (rowBegin + peak.row) / view.scale)};
    }
    // What the closer look missed stays as the whole frame showed it; the eyes only as a pair,
    // since one eye from each look would not make an eye line.
    for (int i : {UpperBodyPose::Nose, UpperBodyPose::LeftEar, UpperBodyPose::RightEar})
        if (!missing(found[i]))
            pose[i] = found[i];
    if (!missing(found[UpperBodyPose::LeftEye]) && !missing(found[UpperBodyPose::RightEye])) {
        pose[UpperBodyPose::LeftEye] = found[UpperBodyPose::LeftEye];
        pose[UpperBodyPose::RightEye] = found[UpperBodyPose::RightEye];
    }
}

bool outputsFit(const std::vector<cv::Mat>& outputs)
{
    // The dimension count is tested before sizes 1 to 3 are read, as they exist only in a
    // four-dimensional output. Further outputs are allowed and ignored.
    return !outputs.empty() && outputs[0].dims == 4 && outputs[0].type() == CV_32F &&
           outputs[0].size[0] == 1 && outputs[0].size[3] >= UpperBodyPose::Count && outputs[0].size[1] > 0 &&
           outputs[0].size[2] > 0 && outputs[0].isContinuous();
}

} // namespace estimators::upper_body
