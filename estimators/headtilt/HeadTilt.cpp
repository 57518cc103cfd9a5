/*
 * Turns a BGR frame and a head box into yaw, pitch and roll plus face points, behind C exports. A
 * caller creates a handle, passes it to either query, then releases it. Both queries end in
 * estimate, which crops the head, fills the session's input image, runs the network and decodes
 * its outputs. The handle carries the session and the working images from call to call.
 */
#include "HeadTilt.h"

#include "HeadPoseRegression.h"
#include "InferenceSession.h"

#include <algorithm>

namespace estimators {
namespace {

// The output count is kStages + 1 because estimate reads one vector per stage and then the face
// points from the output after them.
const SessionProfile kHeadPoseProfile{"taface-headpose",
                                      "headPose_Input",
                                      {"output_1"},
                                      head_pose::kInputSize,
                                      head_pose::kInputSize,
                                      head_pose::kStages + 1,
                                      estimators::code::kModelNotLoaded,
                                      estimators::code::kWarmUpFailed,
                                      false,
                                      &head_pose::outputsFit};

// Each estimate overwrites the session's input and both images, so two calls at once on one handle
// would mix their data.
struct HeadPoseHandle {
    std::unique_ptr<InferenceSession> session;
    cv::Mat resized;
    cv::Mat stretched;
};

int32_t estimate(HeadPoseHandle& handle, const cv::Mat& frame, const HeadRect& head, HeadPoseAngles& out,
                 FacePoints& face)
{
    const cv::Rect crop = head_pose::headCrop(head, frame.rows, frame.cols);
    // A box outside the frame ends here, before the network runs: x 700 in a frame 640 wide gives
    // kInputError.
    if (crop.empty())
        return estimators::code::kInputError;
    InferenceSession& session = *handle.session;
    head_pose::writeHeadPoseInput(frame, crop, session.inputImage(), handle.resized, handle.stretched);
    session.run();
    std::array<head_pose::StageVector, head_pose::kStages> stages;
    for (int k = 0; k < head_pose::kStages; ++k) {
        const float* values = session.outputs()[k].ptr<float>();
        std::copy(values, values + head_pose::kFeatures, stages[k].begin());
    }
    out = head_pose::regressAngles(stages, head_pose::trainedStageHeads());
    // The crop brings the points back to frame coordinates: fraction 0.5 of a crop 120 wide
    // starting at x 261 gives 321.
    face = head_pose::facePointsOf(session.outputs()[head_pose::kStages].ptr<float>(), crop);
    return estimators::code::kOk;
}

} // namespace
} // namespace estimators

// The exports stay global C functions; what they call lives in estimators.
using namespace estimators;

EstimatorHandle taCreateHeadPoseHandle(int32_t* errorCode, const char* weightsPath, const char* modelPath,
                                       const char* deviceName)
{
    return createEstimatorHandle<HeadPoseHandle>(kHeadPoseProfile, errorCode, weightsPath, modelPath,
                                                 deviceName);
}

int32_t taGetHeadPose(EstimatorHandle handle, const cv::Mat& frameBgr, const HeadRect* head,
                      HeadPoseAngles* out)
{
    FacePoints ignored;
    return taGetHeadPoseAndFace(handle, frameBgr, head, out, &ignored);
}

int32_t taGetHeadPoseAndFace(EstimatorHandle handle, const cv::Mat& frameBgr, const HeadRect* head,
                             HeadPoseAngles* out, FacePoints* face)
{
    // The handle is checked first, so a null handle with an empty frame reports
    // kHeadPoseNullHandle.
    if (handle == nullptr)
        return estimators::code::kHeadPoseNullHandle;
    if (frameBgr.rows == 0 || frameBgr.cols == 0)
        return estimators::code::kHeadPoseEmptyImage;
    if (frameBgr.type() != CV_8UC3 || head == nullptr || out == nullptr || face == nullptr)
        return estimators::code::kInputError;
    // Results land in locals first, so a failing run leaves the caller's values as they were.
    HeadPoseAngles angles;
    FacePoints points;
    const int32_t code = runGuarded(
        [&] { return estimate(*static_cast<HeadPoseHandle*>(handle), frameBgr, *head, angles, points); });
    if (code == estimators::code::kOk) {
        *out = angles;
        *face = points;
    }
    return code;
}

void taReleaseHeadPoseHandle(EstimatorHandle handle)
{
    delete static_cast<HeadPoseHandle*>(handle);
}
