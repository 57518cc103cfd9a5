#pragma once

// Head pose: yaw, pitch and roll (libHeadTilt.so).

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

extern "C" {
LUMO_EXPORT EstimatorHandle taCreateHeadPoseHandle(int32_t* errorCode, const char* weightsPath,
                                                   const char* modelPath, const char* deviceName);
LUMO_EXPORT int32_t taGetHeadPose(EstimatorHandle handle, const cv::Mat& frameBgr, const HeadRect* head,
                                  HeadPoseAngles* out);
// The head pose and the face points its network found on the way; both are written only on success.
LUMO_EXPORT int32_t taGetHeadPoseAndFace(EstimatorHandle handle, const cv::Mat& frameBgr,
                                         const HeadRect* head, HeadPoseAngles* out, FacePoints* face);
LUMO_EXPORT void taReleaseHeadPoseHandle(EstimatorHandle handle);
}
