#pragma once

// Upper-body keypoints with head and shoulder tilt (libPoseGrid.so).

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

extern "C" {
LUMO_EXPORT EstimatorHandle taCreateUpperBodyPoseEstimationHandle(int32_t* errorCode, const char* weightsPath,
                                                                  const char* modelPath,
                                                                  const char* deviceName);
LUMO_EXPORT int32_t taFaceUpperBodyPoseEstimation(EstimatorHandle handle, const cv::Mat& frameRgb,
                                                  const DetectionBox* box, PostureCodes* codes,
                                                  PostureAngles* angles, UpperBodyPose* pose,
                                                  const int32_t* boxIsHeadShoulder);
// The same with the face points of the head-pose estimator, which spare the second look at the
// face; null `face` looks at the face with the keypoint network.
LUMO_EXPORT int32_t taFaceUpperBodyPoseEstimationWithFace(EstimatorHandle handle, const cv::Mat& frameRgb,
                                                          const DetectionBox* box, PostureCodes* codes,
                                                          PostureAngles* angles, UpperBodyPose* pose,
                                                          const int32_t* boxIsHeadShoulder,
                                                          const FacePoints* face);
// The same on a B, G, R frame, which spares the caller converting the whole frame.
LUMO_EXPORT int32_t taFaceUpperBodyPoseEstimationOnBgr(EstimatorHandle handle, const cv::Mat& frameBgr,
                                                       const DetectionBox* box, PostureCodes* codes,
                                                       PostureAngles* angles, UpperBodyPose* pose,
                                                       const int32_t* boxIsHeadShoulder,
                                                       const FacePoints* face);
LUMO_EXPORT void taReleaseUpperBodyPoseEstimationHandle(EstimatorHandle handle);
}
