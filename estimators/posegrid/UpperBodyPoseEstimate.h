#pragma once

// One pose estimate: the network on the whole frame, then the face points from the head-pose
// network's mesh or, without them, from the network on the view of the face.

#include "EstimatorTypes.h"
#include "UpperBodyPoseDecoder.h"

#include <opencv2/core/mat.hpp>

namespace estimators {
class InferenceSession;
}

namespace estimators::upper_body {

// Images kept between frames so that a call allocates nothing.
struct PoseScratch {
    cv::Mat resized;
    cv::Mat padded;
    cv::Mat faceInput;
    KeypointMaps maps;
};

// With `face` its nose and eyes replace the whole frame's. Without it and without `lookAtFace` the
// face keypoints stay as the whole frame shows them (the earlier, coarser path, kept for comparison).
int32_t estimatePose(InferenceSession& session, PoseScratch& scratch, const cv::Mat& frame,
                     const DetectionBox& box, bool boxIsHeadShoulder, bool lookAtFace, const FacePoints* face,
                     PostureCodes& codes, PostureAngles& angles, UpperBodyPose& pose,
                     FrameOrder order = FrameOrder::Rgb);

} // namespace estimators::upper_body
