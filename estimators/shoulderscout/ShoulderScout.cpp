#include "ShoulderScout.h"

#include <cstdio>

// The network arrives with the model loader; until then no handle can be created.
EstimatorHandle taCreateHeadShoulderDetectHandle(int32_t* errorCode, const char*, const char*, const char*)
{
    if (errorCode)
        *errorCode = estimator_code::kModelNotLoaded;
    return nullptr;
}

int32_t taFaceHeadShoulderDetection(EstimatorHandle handle, const cv::Mat& frameBgr,
                                    std::vector<DetectionBox>* headBoxes, std::vector<DetectionBox>* headShoulderBoxes)
{
    if (headBoxes)
        headBoxes->clear();
    if (headShoulderBoxes)
        headShoulderBoxes->clear();
    if (handle == nullptr)
        return estimator_code::kDetectorNullHandle;
    if (frameBgr.empty()) {
        std::printf("input image error\n");
        return estimator_code::kInputError;
    }
    return estimator_code::kOk;
}

void taReleaseHeadShoulderDetectHandle(EstimatorHandle) {}
