/*
 * Exposes the detector as C functions around an opaque handle, which is created, used for
 * detection and then released.
 */
#pragma once

// Head and head-shoulder detector (libShoulderScout.so).

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <vector>

extern "C" {
LUMO_EXPORT EstimatorHandle taCreateHeadShoulderDetectHandle(int32_t* errorCode, const char* weightsPath,
                                                             const char* modelPath, const char* deviceName);
// Both lists are required and are emptied on entry, so results replace their contents.
LUMO_EXPORT int32_t taFaceHeadShoulderDetection(EstimatorHandle handle, const cv::Mat& frameBgr,
                                                std::vector<DetectionBox>* headBoxes,
                                                std::vector<DetectionBox>* headShoulderBoxes);
LUMO_EXPORT void taReleaseHeadShoulderDetectHandle(EstimatorHandle handle);
}
