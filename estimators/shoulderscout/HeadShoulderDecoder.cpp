/*
 * Turns a frame into the detector's input and its raw output back into boxes in frame pixels. The
 * frame is resized and padded, and letterboxFor describes the same placement so that decodeOutput
 * can undo it. Decoded candidates are then thinned by suppress, and head boxes are made square by
 * appendSquaredHeads. Both letterbox functions must get the same `shrink`, or the boxes land in
 * the wrong place.
 */
#include "HeadShoulderDecoder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace estimators::head_shoulder {

namespace {

// The limit itself is allowed, so a box may start at x = cols. Its width then becomes -1 and the
// size check in decodeGroup drops it.
int clampCoordinate(int value, int limit)
{
    if (value <= 0)
        return 0;
    return std::min(value, limit);
}

// Returns false when the candidate has no size, in which case the position is abandoned.
bool decodeGroup(const float* data, size_t positions, size_t position, int group, const Letterbox& lb,
                 int rows, int cols, std::vector<DetectionBox>& out, bool& abandon)
{
    // Values are stored channel by channel, so neighbouring channels of one position lie
    // `positions` floats apart. Group 1 starts six channels after group 0.
    const auto value = [&](int channel) {
        return data[(group * kChannelsPerGroup + channel) * positions + position];
    };
    const float score = value(5) * value(4);
    // Written as a negated comparison so that a NaN score is rejected too.
    if (!(score > kScoreThreshold))
        return false;
    const float w = value(2);
    const float h = value(3);
    if (w <= 0.0f || h <= 0.0f) {
        // A weak score also returns false, so this flag and not the return value tells the caller
        // to skip the position's other group.
        abandon = true;
        return false;
    }
    DetectionBox box;
    // From centre to corner, minus the padding, then to frame pixels: centre 112, width 30, dx 5
    // and scale 3 give (112 - 15 - 5) * 3 = 276.
    box.x =
        clampCoordinate(static_cast<int>((value(0) - w * 0.5f - static_cast<float>(lb.dx)) * lb.scale), cols);
    box.y =
        clampCoordinate(static_cast<int>((value(1) - h * 0.5f - static_cast<float>(lb.dy)) * lb.scale), rows);
    // Keeps x + width at most cols - 1. Clamping x to 0 on the left does not shorten the width.
    box.width = std::min(cols - box.x - 1, static_cast<int>(w * lb.scale));
    box.height = std::min(rows - box.y - 1, static_cast<int>(h * lb.scale));
    box.rawWidth = box.width;
    box.score = score;
    // A box pushed onto the right or bottom edge has nothing left of it.
    if (box.width > 0 && box.height > 0)
        out.push_back(box);
    return true;
}

} // namespace

Letterbox letterboxFor(int rows, int cols, float shrink)
{
    Letterbox lb;
    // The tighter side decides: 480 / 160 = 3 beats 640 / 224 = 2.86. The frame is then 213
    // columns wide in the input, and dx = (224 - 213) / 2 = 5.
    lb.scale =
        std::max(static_cast<float>(rows) / kInputHeight, static_cast<float>(cols) / kInputWidth) / shrink;
    lb.dx = (kInputWidth - static_cast<int>(static_cast<float>(cols) / lb.scale)) / 2;
    lb.dy = (kInputHeight - static_cast<int>(static_cast<float>(rows) / lb.scale)) / 2;
    return lb;
}

void writeLetterboxedInput(const cv::Mat& frame, cv::Mat& input, cv::Mat& resized, cv::Mat& padded,
                           float shrink)
{
    // The reciprocal of letterboxFor's scale, so the smaller ratio wins here where the larger one
    // does there.
    const float scale = std::min(static_cast<float>(kInputHeight) / static_cast<float>(frame.rows),
                                 static_cast<float>(kInputWidth) / static_cast<float>(frame.cols)) *
                        shrink;
    // At least one pixel, so that a very long, thin frame still resizes.
    const int newW = std::max(1, static_cast<int>(scale * static_cast<float>(frame.cols)));
    const int newH = std::max(1, static_cast<int>(scale * static_cast<float>(frame.rows)));
    cv::resize(frame, resized, cv::Size(newW, newH), 0, 0, cv::INTER_LINEAR);
    // An odd remainder puts the extra column or row on the right or bottom; truncating here
    // matches dx and dy.
    const int left = (kInputWidth - newW) / 2;
    const int top = (kInputHeight - newH) / 2;
    cv::copyMakeBorder(resized, padded, top, kInputHeight - top - newH, left, kInputWidth - left - newW,
                       cv::BORDER_CONSTANT, cv::Scalar(128, 0, 0));
    // Same size and type as the blob view, so the conversion writes into the blob itself.
    padded.convertTo(input, CV_32F, 1.0 / 255.0);
}

void decodeOutput(const cv::Mat& output, const Letterbox& letterbox, int rows, int cols,
                  std::vector<DetectionBox>& bodies, std::vector<DetectionBox>& heads)
{
    const size_t positions = static_cast<size_t>(output.size[2]) * output.size[3] * output.size[4];
    const float* data = output.ptr<float>();
    for (size_t position = 0; position < positions; ++position) {
        bool abandon = false;
        decodeGroup(data, positions, position, 0, letterbox, rows, cols, bodies, abandon);
        if (!abandon)
            decodeGroup(data, positions, position, 1, letterbox, rows, cols, heads, abandon);
    }
}

// Intersection over union. Boxes that only touch give 0; at least one box needs an area, which
// decodeGroup ensures by dropping empty ones.
float overlapRatio(const DetectionBox& a, const DetectionBox& b)
{
    const int ow = std::max(0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
    const int oh = std::max(0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    const int inter = ow * oh;
    return static_cast<float>(inter) / static_cast<float>(a.width * a.height + b.width * b.height - inter);
}

void suppress(std::vector<DetectionBox>& candidates, std::vector<DetectionBox>& out)
{
    // A stable sort keeps candidates of equal score in detection order, so the result is
    // repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DetectionBox& a, const DetectionBox& b) { return a.score > b.score; });
    for (size_t first = 0; first < candidates.size(); ++first) {
        const DetectionBox kept = candidates[first];
        out.push_back(kept);
        const auto overlapsKept = [&](const DetectionBox& other) {
            return overlapRatio(kept, other) > kOverlapThreshold;
        };
        // Only boxes behind `first` are removed, so the index stays valid and the loop ends at the
        // shrunken size.
        candidates.erase(std::remove_if(candidates.begin() + first + 1, candidates.end(), overlapsKept),
                         candidates.end());
    }
}

// The square takes the longer edge. A tall box is widened equally to both sides, a wide one is
// extended up and down.
void appendSquaredHeads(const std::vector<DetectionBox>& heads, int rows, int cols,
                        std::vector<DetectionBox>& out)
{
    for (const DetectionBox& head : heads) {
        int x1 = std::max(head.x, 0);
        int y1 = std::max(head.y, 0);
        const int x2 = std::min(head.x + head.width, cols - 1);
        const int y2 = std::min(head.y + head.height, rows - 1);
        const int bw = x2 - x1;
        const int bh = y2 - y1;
        const int d = bh - bw;
        const int half = d / 2;
        int side = 0;
        // A head at least half the frame high is the user leaning in, not somebody passing the
        // frame's edge: it is moved inside the frame instead of dropped.
        const bool close = std::max(bw, bh) * 2 >= rows;
        if (d > 0) {
            side = bh;
            x1 -= half;
            if (x1 < 0 && !close)
                continue;
        } else {
            side = bw;
            // `half` is zero or negative here, so this moves the top edge up.
            y1 += half;
            if (y1 < 0 && !close)
                continue;
        }
        // Only the right edge drops a box; a square reaching below the frame is cut further down.
        if (x1 + side > cols && !close)
            continue;
        if (close) {
            // The inner max keeps the upper bound from falling below 0 when the square is wider
            // than the frame, as std::clamp requires.
            x1 = std::clamp(x1, 0, std::max(cols - side, 0));
            y1 = std::max(y1, 0);
        }
        const int right = std::min(x1 + side, cols - 1);
        const int bottom = std::min(y1 + side, rows - 1);
        // `right` and `bottom` are inclusive, hence the + 1: a side of 120 gives a width of 121.
        // The raw width stays that of the box before squaring.
        out.push_back(DetectionBox{x1, y1, right - x1 + 1, bottom - y1 + 1, head.width, head.score});
    }
}

// Checks what decodeOutput relies on: five dimensions, two groups of six channels, and floats
// without gaps, because it reads them through one pointer. Outputs after the second are not looked
// at.
bool outputsFit(const std::vector<cv::Mat>& outputs)
{
    if (outputs.size() < 2)
        return false;
    for (size_t i = 0; i < 2; ++i)
        if (outputs[i].dims != 5 || outputs[i].type() != CV_32F ||
            outputs[i].size[1] < 2 * kChannelsPerGroup || !outputs[i].isContinuous())
            return false;
    return true;
}

} // namespace estimators::head_shoulder
