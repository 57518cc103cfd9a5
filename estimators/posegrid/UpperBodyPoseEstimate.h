#pragma once

// One pose estimate: the network on the whole frame, then on the view of the face.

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

// Without `lookAtFace` the face keypoints stay as the whole frame shows them (the earlier, coarser
// path, kept for comparison).
int32_t estimatePose(InferenceSession& session, PoseScratch& scratch, const cv::Mat& frameRgb,
                     const DetectionBox& box, bool boxIsHeadShoulder, bool lookAtFace, PostureCodes& codes,
                     PostureAngles& angles, UpperBodyPose& pose);

} // namespace estimators::upper_body
