#include "PoseGrid.h"

#include "InferenceSession.h"
#include "UpperBodyPoseDecoder.h"

namespace estimators {
namespace {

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

struct PoseHandle {
    std::unique_ptr<InferenceSession> session;
    cv::Mat resized;
    cv::Mat padded;
    cv::Mat faceInput;
    upper_body::KeypointMaps maps;
};

int32_t estimate(PoseHandle& handle, const cv::Mat& frameRgb, const DetectionBox& box, bool boxIsHeadShoulder,
                 PostureCodes& codes, PostureAngles& angles, UpperBodyPose& pose)
{
    InferenceSession& session = *handle.session;
    float scale = 1.0f;
    const int32_t inputCode =
        upper_body::writePoseInput(frameRgb, session.inputImage(), handle.resized, handle.padded, scale);
    if (inputCode != estimators::code::kOk)
        return inputCode;
    session.run();
    upper_body::extractKeypointMaps(session.outputs()[0], handle.maps);

    upper_body::KeypointSearch search =
        upper_body::searchKeypoints(handle.maps, box, scale, frameRgb.rows, boxIsHeadShoulder);
    upper_body::applyShoulderPlausibility(search, box, frameRgb.cols);

    PosePoint faceCentre;
    if (upper_body::faceCentreOf(search.pose, faceCentre)) {
        const upper_body::FaceView view =
            upper_body::faceViewAround(faceCentre, upper_body::headWidthOf(box, boxIsHeadShoulder));
        upper_body::writeFaceInput(frameRgb, view, session.inputImage(), handle.faceInput);
        session.run();
        upper_body::extractKeypointMaps(session.outputs()[0], handle.maps);
        upper_body::searchFaceKeypoints(handle.maps, view, box, frameRgb.rows, search.pose);
    }
    upper_body::judgeHeadTilt(search.pose, codes[0], angles[0]);
    upper_body::judgeShoulderTilt(search.pose, boxIsHeadShoulder, codes[1], angles[1]);
    pose = search.pose;
    return estimators::code::kOk;
}

} // namespace
} // namespace estimators

// The exports stay global C functions; what they call lives in estimators.
using namespace estimators;

EstimatorHandle taCreateUpperBodyPoseEstimationHandle(int32_t* errorCode, const char* weightsPath,
                                                      const char* modelPath, const char* deviceName)
{
    return createEstimatorHandle<PoseHandle>(kPoseProfile, errorCode, weightsPath, modelPath, deviceName);
}

int32_t taFaceUpperBodyPoseEstimation(EstimatorHandle handle, const cv::Mat& frameRgb,
                                      const DetectionBox* box, PostureCodes* codes, PostureAngles* angles,
                                      UpperBodyPose* pose, const int32_t* boxIsHeadShoulder)
{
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
        return estimate(*static_cast<PoseHandle*>(handle), frameRgb, *box, *boxIsHeadShoulder != 0, newCodes,
                        newAngles, newPose);
    });
    if (code == estimators::code::kOk) {
        *codes = newCodes;
        *angles = newAngles;
        *pose = newPose;
    }
    return code;
}

void taReleaseUpperBodyPoseEstimationHandle(EstimatorHandle handle)
{
    delete static_cast<PoseHandle*>(handle);
}
