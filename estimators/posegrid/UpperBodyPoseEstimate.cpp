#include "UpperBodyPoseEstimate.h"

#include "InferenceSession.h"

namespace estimators::upper_body {

int32_t estimatePose(InferenceSession& session, PoseScratch& scratch, const cv::Mat& frame,
                     const DetectionBox& box, bool boxIsHeadShoulder, bool lookAtFace, const FacePoints* face,
                     PostureCodes& codes, PostureAngles& angles, UpperBodyPose& pose, FrameOrder order)
{
    float scale = 1.0f;
    const int32_t inputCode =
        writePoseInput(frame, session.inputImage(), scratch.resized, scratch.padded, scale, order);
    if (inputCode != estimators::code::kOk)
        return inputCode;
    session.run();
    extractKeypointMaps(session.outputs()[0], scratch.maps);

    // The head pose's face points replace the nose and eyes, so those maps are not searched.
    KeypointSearch search =
        searchKeypoints(scratch.maps, box, scale, frame.rows, boxIsHeadShoulder, face != nullptr);
    applyShoulderPlausibility(search, box, frame.cols);

    PosePoint faceCentre;
    if (face != nullptr) {
        search.pose[UpperBodyPose::Nose] = face->nose;
        search.pose[UpperBodyPose::LeftEye] = face->leftEye;
        search.pose[UpperBodyPose::RightEye] = face->rightEye;
    } else if (lookAtFace && faceCentreOf(search.pose, faceCentre)) {
        const FaceView view = faceViewAround(faceCentre, headWidthOf(box, boxIsHeadShoulder, search.pose));
        writeFaceInput(frame, view, session.inputImage(), scratch.faceInput, order);
        session.run();
        extractKeypointMaps(session.outputs()[0], scratch.maps);
        searchFaceKeypoints(scratch.maps, view, box, frame.rows, search.pose);
    }
    judgeHeadTilt(search.pose, codes[0], angles[0]);
    judgeShoulderTilt(search.pose, boxIsHeadShoulder, codes[1], angles[1]);
    pose = search.pose;
    return estimators::code::kOk;
}

} // namespace estimators::upper_body
