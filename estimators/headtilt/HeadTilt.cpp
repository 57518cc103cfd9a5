#include "HeadTilt.h"

// The network arrives with the model loader; until then no handle can be created.
EstimatorHandle taCreateHeadPoseHandle(int32_t* errorCode, const char*, const char*, const char*)
{
    if (errorCode)
        *errorCode = estimator_code::kModelNotLoaded;
    return nullptr;
}

int32_t taGetHeadPose(EstimatorHandle handle, const cv::Mat& frameBgr, const HeadRect*, HeadPoseAngles*)
{
    if (handle == nullptr)
        return estimator_code::kHeadPoseNullHandle;
    if (frameBgr.rows == 0 || frameBgr.cols == 0)
        return estimator_code::kHeadPoseEmptyImage;
    return estimator_code::kOk;
}

void taReleaseHeadPoseHandle(EstimatorHandle) {}
