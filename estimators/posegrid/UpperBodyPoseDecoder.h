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

// The channel order of the frame handed in; the network reads R, G, B.
enum class FrameOrder { Rgb, Bgr };

// Checks the frame and writes it, scaled to 105 rows and padded to 112 x 144, into `input`
// (CV_32FC3, samples 0..255). Returns 0 or the export's input error code after printing its line.
// A BGR frame is swapped only once scaled down, to the same samples.
int32_t writePoseInput(const cv::Mat& frame, cv::Mat& input, cv::Mat& resized, cv::Mat& padded, float& scale,
                       FrameOrder order = FrameOrder::Rgb);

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
// With `faceKnown` the nose and eyes, which the caller takes from elsewhere, are not searched.
KeypointSearch searchKeypoints(const KeypointMaps& maps, const DetectionBox& box, float scale, int frameRows,
                               bool boxIsHeadShoulder, bool faceKnown = false);

// Drops shoulders that a box at the frame's side or crossed positions make doubtful.
void applyShoulderPlausibility(KeypointSearch& search, const DetectionBox& box, int frameCols);

// Degrees in [0, 180] between the directions P->Q and R->S.
float angleBetween(PosePoint p, PosePoint q, PosePoint r, PosePoint s);

// 1 turned, 0 not turned, -1 undecided.
int turnedHead(const UpperBodyPose& pose);

void judgeHeadTilt(const UpperBodyPose& pose, int32_t& code, float& angle);
void judgeShoulderTilt(const UpperBodyPose& pose, bool boxIsHeadShoulder, int32_t& code, float& angle);

bool outputsFit(const std::vector<cv::Mat>& outputs);

// A second look at the face. On the whole frame the eyes of a head 190 pixels wide lie less than
// two map cells apart, too coarse for the eye line; the network sees instead a view centred on
// the face, 1.6 head widths wide (the framing that read rotated photos best), and the face
// keypoints are taken from there.
struct FaceView {
    float scale = 1.0f;   // network input pixels per frame pixel
    float originX = 0.0f; // frame position of the input's top-left corner
    float originY = 0.0f;
};

// Head width from the box the caller passed (a head box is the head; a head-shoulder box is 3.4
// face widths wide where a head box is 1.45), or from the ears when they span more: a box cut by
// the frame's edges, as when the user leans in, is narrower than the head.
float headWidthOf(const DetectionBox& box, bool boxIsHeadShoulder, const UpperBodyPose& pose);

// The view 1.6 head widths wide around `faceCentre` (frame pixels), the face a little above the middle.
FaceView faceViewAround(PosePoint faceCentre, float headWidth);

// Centre of the face points found so far (nose and eyes); false when none was found.
bool faceCentreOf(const UpperBodyPose& pose, PosePoint& centre);

// Writes the view of the frame into `input` (CV_32FC3, 112 x 144); outside the frame is grey.
void writeFaceInput(const cv::Mat& frame, const FaceView& view, cv::Mat& input, cv::Mat& warped,
                    FrameOrder order = FrameOrder::Rgb);

// Searches nose, eyes and ears in the maps of a face view, inside the part of `box` the view
// shows, with the same thresholds as the whole-frame search, and replaces them in `pose`.
void searchFaceKeypoints(const KeypointMaps& maps, const FaceView& view, const DetectionBox& box,
                         int frameRows, UpperBodyPose& pose);

} // namespace estimators::upper_body
