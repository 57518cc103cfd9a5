#include "PoseGrid.h"

#include <cstdio>

// The network arrives with the model loader; until then no handle can be created.
EstimatorHandle taCreateUpperBodyPoseEstimationHandle(int32_t* errorCode, const char*, const char*, const char*)
{
    if (errorCode)
        *errorCode = estimator_code::kPoseGridNotCreated;
    return nullptr;
}

int32_t taFaceUpperBodyPoseEstimation(EstimatorHandle handle, const cv::Mat& frameRgb, const DetectionBox*,
                                      PostureCodes*, PostureAngles*, UpperBodyPose*, const int32_t*)
{
    if (handle == nullptr)
        return estimator_code::kPoseGridNullHandle;
    if (frameRgb.empty()) {
        std::printf("input image error\n");
        return estimator_code::kInputError;
    }
    return estimator_code::kOk;
}

void taReleaseUpperBodyPoseEstimationHandle(EstimatorHandle) {}
