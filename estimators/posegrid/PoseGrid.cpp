/*
 * Exports a C interface that estimates an upper-body pose on a frame, keeping an inference session
 * and its working buffers behind an opaque handle. A handle is created first, passed to each
 * estimate and released last. The three estimate entry points differ only in channel order and in
 * whether face points can be given, and they all end in one shared routine. That routine checks
 * the pointers, runs the estimate into local results and copies them out.
 */
#include "PoseGrid.h"

#include "InferenceSession.h"
#include "UpperBodyPoseDecoder.h"
#include "UpperBodyPoseEstimate.h"

namespace estimators {
namespace {

// Filled by position, so the values must stay in the field order of SessionProfile.
const SessionProfile kPoseProfile{"taface-UpperBodyPoseEstimation",
                                  "input_1:0",
                                  {" Mconv7_stage2_L2/convolution:0"},
                                  upper_body::kInputHeight,
                                  upper_body::kInputWidth,
                                  1,
                                  estimators::code::kPoseGridNotCreated,
                                  estimators::code::kPoseGridNotCreated,
                                  true,
                                  &upper_body::outputsFit};

// Every estimate on a handle works in the same scratch, and no lock is taken here around its use.
struct PoseHandle {
    std::unique_ptr<InferenceSession> session;
    upper_body::PoseScratch scratch;
};

} // namespace
} // namespace estimators

// The exports stay global C functions; what they call lives in estimators.
using namespace estimators;

EstimatorHandle taCreateUpperBodyPoseEstimationHandle(int32_t* errorCode, const char* weightsPath,
                                                      const char* modelPath, const char* deviceName)
{
    // The type given here must match the casts in estimateOn and in the release function, because
    // the handle itself carries no type.
    return createEstimatorHandle<PoseHandle>(kPoseProfile, errorCode, weightsPath, modelPath, deviceName);
}

int32_t taFaceUpperBodyPoseEstimation(EstimatorHandle handle, const cv::Mat& frameRgb,
                                      const DetectionBox* box, PostureCodes* codes, PostureAngles* angles,
                                      UpperBodyPose* pose, const int32_t* boxIsHeadShoulder)
{
    return taFaceUpperBodyPoseEstimationWithFace(handle, frameRgb, box, codes, angles, pose,
                                                 boxIsHeadShoulder, nullptr);
}

namespace {

int32_t estimateOn(EstimatorHandle handle, const cv::Mat& frame, upper_body::FrameOrder order,
                   const DetectionBox* box, PostureCodes* codes, PostureAngles* angles, UpperBodyPose* pose,
                   const int32_t* boxIsHeadShoulder, const FacePoints* face)
{
    // Tested first, so a call with both a null handle and a null box returns kPoseGridNullHandle.
    // A null face passes these checks, as it is a valid choice.
    if (handle == nullptr)
        return estimators::code::kPoseGridNullHandle;
    if (box == nullptr || codes == nullptr || angles == nullptr || pose == nullptr ||
        boxIsHeadShoulder == nullptr)
        return estimators::code::kInputError;
    // Outputs are written only on success.
    PostureCodes newCodes;
    PostureAngles newAngles;
    UpperBodyPose newPose{};
    const int32_t code = runGuarded([&] {
        PoseHandle& h = *static_cast<PoseHandle*>(handle);
        // The flag arrives as an integer and any nonzero value counts as true: 1 and -1 act alike.
        return upper_body::estimatePose(*h.session, h.scratch, frame, *box, *boxIsHeadShoulder != 0, true,
                                        face, newCodes, newAngles, newPose, order);
    });
    if (code == estimators::code::kOk) {
        *codes = newCodes;
        *angles = newAngles;
        *pose = newPose;
    }
    return code;
}

} // namespace

int32_t taFaceUpperBodyPoseEstimationWithFace(EstimatorHandle handle, const cv::Mat& frameRgb,
                                              const DetectionBox* box, PostureCodes* codes,
                                              PostureAngles* angles, UpperBodyPose* pose,
                                              const int32_t* boxIsHeadShoulder, const FacePoints* face)
{
    return estimateOn(handle, frameRgb, upper_body::FrameOrder::Rgb, box, codes, angles, pose,
                      boxIsHeadShoulder, face);
}

int32_t taFaceUpperBodyPoseEstimationOnBgr(EstimatorHandle handle, const cv::Mat& frameBgr,
                                           const DetectionBox* box, PostureCodes* codes,
                                           PostureAngles* angles, UpperBodyPose* pose,
                                           const int32_t* boxIsHeadShoulder, const FacePoints* face)
{
    // The frame is passed on unconverted; only the order tag tells estimatePose how to read its
    // channels.
    return estimateOn(handle, frameBgr, upper_body::FrameOrder::Bgr, box, codes, angles, pose,
                      boxIsHeadShoulder, face);
}

void taReleaseUpperBodyPoseEstimationHandle(EstimatorHandle handle)
{
    // The cast makes the destructor run, which frees the session too. Null does nothing, but a
    // handle may be released only once.
    delete static_cast<PoseHandle*>(handle);
}
