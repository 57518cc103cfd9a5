/*
 * Finds heads and head-shoulder regions in a BGR frame by running a detection network and mapping
 * its output back to frame pixels. The opaque handle owns the session and its scratch buffers: it
 * is created first, used for any number of detections and then released. A detection decodes the
 * network's two outputs into shared candidate lists, looks again at a shrunken frame when no head
 * scores well, and suppresses the candidates into the caller's lists. Calls on one handle must not
 * overlap, since they write the same buffers.
 */
#include "ShoulderScout.h"

#include "HeadShoulderDecoder.h"
#include "InferenceSession.h"

#include <algorithm>
#include <cstdio>

namespace estimators {
namespace {

// The values are positional, so their order must follow SessionProfile. The two output names go
// with the two results that decodeAt reads.
const SessionProfile kDetectorProfile{"taface-detection",
                                      "input/input_data:0",
                                      {"pred_mbbox/concat_3:0", "pred_lbbox/concat_3:0"},
                                      head_shoulder::kInputHeight,
                                      head_shoulder::kInputWidth,
                                      2,
                                      estimators::code::kModelNotLoaded,
                                      estimators::code::kWarmUpFailed,
                                      false,
                                      &head_shoulder::outputsFit};

struct DetectorHandle {
    std::unique_ptr<InferenceSession> session;
    // Scratch kept between frames so a call allocates only for the boxes it finds.
    cv::Mat resized;
    cv::Mat padded;
    std::vector<DetectionBox> bodyCandidates;
    std::vector<DetectionBox> headCandidates;
    std::vector<DetectionBox> heads;
};

// Half size brings a face that fills the frame within the network's reach.
constexpr float kCloseFaceShrink = 0.5f;
// Below this no face was clearly seen, and the frame is looked at again for a very close one.
constexpr float kSureFaceScore = 0.5f;

// The same shrink must go into the network input and into the letterbox, or boxes would be mapped
// back at the wrong scale.
void decodeAt(DetectorHandle& handle, const cv::Mat& frame, float shrink)
{
    InferenceSession& session = *handle.session;
    head_shoulder::writeLetterboxedInput(frame, session.inputImage(), handle.resized, handle.padded, shrink);
    session.run();
    const head_shoulder::Letterbox letterbox = head_shoulder::letterboxFor(frame.rows, frame.cols, shrink);
    for (size_t i = 0; i < 2; ++i)
        head_shoulder::decodeOutput(session.outputs()[i], letterbox, frame.rows, frame.cols,
                                    handle.bodyCandidates, handle.headCandidates);
}

int32_t detect(DetectorHandle& handle, const cv::Mat& frame, std::vector<DetectionBox>& headBoxes,
               std::vector<DetectionBox>& headShoulderBoxes)
{
    // Cleared here rather than in decodeAt, because a second pass has to add to what the first one
    // found.
    handle.bodyCandidates.clear();
    handle.headCandidates.clear();
    decodeAt(handle, frame, 1.0f);
    const bool sure = std::any_of(handle.headCandidates.begin(), handle.headCandidates.end(),
                                  [](const DetectionBox& b) { return b.score > kSureFaceScore; });
    // No candidates at all counts as unsure, and so does a best score of exactly 0.5. Candidates
    // of the first pass stay, so suppression sees both passes together.
    if (!sure)
        decodeAt(handle, frame, kCloseFaceShrink);
    head_shoulder::suppress(handle.bodyCandidates, headShoulderBoxes);
    handle.heads.clear();
    head_shoulder::suppress(handle.headCandidates, handle.heads);
    head_shoulder::appendSquaredHeads(handle.heads, frame.rows, frame.cols, headBoxes);
    return estimators::code::kOk;
}

} // namespace
} // namespace estimators

// The exports stay global C functions; what they call lives in estimators.
using namespace estimators;

EstimatorHandle taCreateHeadShoulderDetectHandle(int32_t* errorCode, const char* weightsPath,
                                                 const char* modelPath, const char* deviceName)
{
    return createEstimatorHandle<DetectorHandle>(kDetectorProfile, errorCode, weightsPath, modelPath,
                                                 deviceName);
}

int32_t taFaceHeadShoulderDetection(EstimatorHandle handle, const cv::Mat& frameBgr,
                                    std::vector<DetectionBox>* headBoxes,
                                    std::vector<DetectionBox>* headShoulderBoxes)
{
    // Emptied before any check, so that a failed call cannot leave boxes from an earlier frame
    // with the caller.
    if (headBoxes)
        headBoxes->clear();
    if (headShoulderBoxes)
        headShoulderBoxes->clear();
    if (handle == nullptr)
        return estimators::code::kDetectorNullHandle;
    // Only 8-bit three-channel frames fit the network input.
    if (frameBgr.empty() || frameBgr.type() != CV_8UC3 || headBoxes == nullptr ||
        headShoulderBoxes == nullptr) {
        std::printf("input image error\n");
        std::fflush(stdout);
        return estimators::code::kInputError;
    }
    const int32_t code = runGuarded([&] {
        return detect(*static_cast<DetectorHandle*>(handle), frameBgr, *headBoxes, *headShoulderBoxes);
    });
    // detect fills the head-shoulder list before the head list, so a failure in between would
    // leave one without the other.
    if (code != estimators::code::kOk) {
        headBoxes->clear();
        headShoulderBoxes->clear();
    }
    return code;
}

void taReleaseHeadShoulderDetectHandle(EstimatorHandle handle)
{
    // The cast restores the real type, so the session and buffers are destroyed too; a null handle
    // does nothing.
    delete static_cast<DetectorHandle*>(handle);
}
