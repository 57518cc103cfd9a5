#include "FrameAnalyzer.h"

#include "GapMeter.h"
#include "HeadTilt.h"
#include "PoseGrid.h"
#include "SettingsModel.h"
#include "ShoulderScout.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>

namespace monitor {

namespace {
// Compared as single-precision values: a score of exactly 0.46f is not above the threshold.
constexpr float kHeadScoreMin = 0.46f;
// A head scoring above this but not above kHeadScoreMin cannot be chosen, yet inside the band it
// still blocks the search of the whole frame.
constexpr float kWeakHeadScoreMin = 0.2f;
constexpr float kBodyScoreMin = 0.52f;
// A head counts as in the band only if its whole box lies between these rows, both edges included.
constexpr int32_t kBandTop = 240;
constexpr int32_t kBandBottom = 480;
constexpr int32_t kBorderMargin = 25;
constexpr int32_t kSameSideMargin = 15;
constexpr int32_t kBodyMargin = 10;

// Eyes further apart vertically than half the head cannot be a real tilt: count the head as level.
void dismissImplausibleHeadTilt(const UpperBodyPose& pose, int32_t headHeight, PostureCodes& codes,
                                PostureAngles& angles)
{
    // The halving is an integer division, so a head 121 high allows a gap of 60, the same as one
    // 120 high. The head angle for level is 90, whereas the shoulder angle for level is 0.
    if (std::fabs(pose[UpperBodyPose::LeftEye].y - pose[UpperBodyPose::RightEye].y) >
        static_cast<float>(headHeight / 2)) {
        angles[0] = 90.0f;
        codes[0] = 0;
    }
}
} // namespace

EstimatorApi EstimatorApi::libraries()
{
    EstimatorApi api;
    api.detect = &taFaceHeadShoulderDetection;
    api.estimatePose = &taFaceUpperBodyPoseEstimationWithFace;
    api.estimatePoseOnBgr = &taFaceUpperBodyPoseEstimationOnBgr;
    api.headPose = &taGetHeadPoseAndFace;
    api.distance = &taGetDistance;
    api.reuseUnchangedDetections = true;
    return api;
}

FrameAnalyzer::FrameAnalyzer(AnalysisContext& context, const settings::SettingsModel& settings,
                             EstimatorApi api)
    : m_context(context), m_settings(settings), m_api(std::move(api))
{
}

void FrameAnalyzer::analyzeFrame(const cv::Mat& frameBgr, FrameResult& result)
{
    result.frame = frameBgr;
    // A kept head pose stands for the next analysed frame only.
    const bool headPoseKept = m_headPoseKept;
    m_headPoseKept = false;

    // One snapshot per frame: the GUI thread may change the settings meanwhile.
    settings::AnalysisSwitches switches = m_settings.analysisSwitches();
    // The posture guide shows what the camera sees whatever is switched on.
    if (m_context.postureGuideMode)
        switches.distance = switches.posture = switches.attention = true;
    const bool postureOn = switches.posture;
    if (!((m_context.modelsReady && postureOn) || switches.attention || switches.distance))
        return;

    const EstimatorHandle detector = m_context.detectorHandle;
    if (detector == nullptr)
        return;
    std::vector<DetectionBox> headShoulderBoxes;
    if (!detect(detector, frameBgr, result.headBoxes, headShoulderBoxes))
        return;

    int32_t selectedHead = -1;
    int32_t selectedBody = -1;
    chooseTarget(result.headBoxes, selectedHead, headShoulderBoxes, selectedBody);

    m_context.postureFrameToggle = m_context.postureGuideMode ? true : !m_context.postureFrameToggle;
    result.postureFrame = m_context.postureFrameToggle;
    const bool postureDue = postureOn && m_context.postureFrameToggle;

    const DetectionBox* head = nullptr;
    DetectionBox* body = nullptr;
    FacePoints face;
    bool faceFound = false;
    if (selectedHead != -1) {
        head = &result.headBoxes[selectedHead];
        if (selectedBody != -1) {
            body = &headShoulderBoxes[selectedBody];
            // A head-shoulder box cut by the image border on the head's side misses a shoulder.
            const int32_t bodyRight = body->x + body->width;
            const int32_t headRight = head->x + head->width;
            if ((std::abs(bodyRight - frameBgr.cols) < kBorderMargin &&
                 std::abs(bodyRight - headRight) < kSameSideMargin) ||
                (body->x < kBorderMargin && std::abs(body->x - head->x) < kSameSideMargin))
                body->score = 0.0f;
        }

        result.selectedHead = selectedHead;
        const HeadRect rect = headRectOf(*head);
        // The head-pose network also places the face points the posture needs: far cheaper than a
        // second keypoint run on the face, so it runs for the posture even with attention off.
        // Between two keypoint runs the attention keeps the last run's head pose, so the two
        // networks share a frame every second frame and leave the other to the detector alone.
        if (postureOn && !postureDue && headPoseKept) {
            if (switches.attention)
                result.headPose = m_keptHeadPose;
        } else if (switches.attention || postureDue) {
            HeadPoseAngles angles;
            faceFound = m_api.headPose(m_context.headPoseHandle, frameBgr, &rect, &angles, &face) ==
                        estimators::code::kOk;
            if (faceFound && switches.attention)
                result.headPose = angles;
            if (faceFound && postureDue) {
                m_keptHeadPose = angles;
                m_headPoseKept = true;
            }
        }
        if (switches.distance) {
            float metres = 0.0f;
            const float fieldOfView = m_context.fieldOfView;
            const bool adultMode = switches.adultMode;
            if (m_api.distance(frameBgr, &rect, &metres, &fieldOfView, &adultMode) == estimators::code::kOk)
                result.distanceCm = metres * 100.0f * switches.headWidthFactor;
        }
    }

    if (postureDue)
        estimatePosture(frameBgr, head, body, faceFound ? &face : nullptr, result);
}

bool FrameAnalyzer::detect(EstimatorHandle detector, const cv::Mat& frameBgr,
                           std::vector<DetectionBox>& heads, std::vector<DetectionBox>& bodies)
{
    const bool reuse = m_api.reuseUnchangedDetections;
    if (reuse && !m_change.differs(frameBgr) && m_detectionsKept && m_reuses < kMaxDetectionReuses) {
        heads = m_keptHeads;
        bodies = m_keptBodies;
        ++m_reuses;
        return true;
    }
    if (m_api.detect(detector, frameBgr, &heads, &bodies) != estimators::code::kOk) {
        m_detectionsKept = false;
        return false;
    }
    if (reuse) {
        m_keptHeads = heads;
        m_keptBodies = bodies;
        m_detectionsKept = true;
        m_reuses = 0;
        m_change.takeReference();
    }
    return true;
}

void FrameAnalyzer::estimatePosture(const cv::Mat& frameBgr, const DetectionBox* head, DetectionBox* body,
                                    const FacePoints* face, FrameResult& result)
{
    const bool useBody = body != nullptr && body->score > kBodyScoreMin;
    if (!useBody && head == nullptr)
        return;

    PostureCodes codes;
    PostureAngles angles;
    UpperBodyPose pose{};
    if (useBody) {
        if (body->height < body->width)
            body->height = std::min(frameBgr.rows - body->y, body->width);
        if (estimatePose(frameBgr, body, codes, angles, pose, 1, face) != estimators::code::kOk)
            return;
        dismissImplausibleHeadTilt(pose, head->height, codes, angles);
        if (std::fabs(pose[UpperBodyPose::LeftShoulder].y - pose[UpperBodyPose::RightShoulder].y) >
            static_cast<float>(body->height / 2)) {
            codes[1] = 0;
            angles[1] = 0.0f;
        }
        result.leftShoulderPoint = pose[UpperBodyPose::LeftShoulder];
        result.rightShoulderPoint = pose[UpperBodyPose::RightShoulder];
    } else {
        if (estimatePose(frameBgr, head, codes, angles, pose, 0, face) != estimators::code::kOk)
            return;
        dismissImplausibleHeadTilt(pose, head->height, codes, angles);
    }
    result.headTiltCode = codes[0];
    result.headAngle = angles[0];
    result.shoulderTiltCode = codes[1];
    result.shoulderAngle = angles[1];
    result.keypoints = pose;
}

int32_t FrameAnalyzer::estimatePose(const cv::Mat& frameBgr, const DetectionBox* box, PostureCodes& codes,
                                    PostureAngles& angles, UpperBodyPose& pose, int32_t isHeadShoulder,
                                    const FacePoints* face)
{
    if (m_api.estimatePoseOnBgr)
        return m_api.estimatePoseOnBgr(m_context.poseHandle, frameBgr, box, &codes, &angles, &pose,
                                       &isHeadShoulder, face);
    // Only the pose network reads the swapped copy, so it is made only when the pose is due, into
    // a buffer kept between frames.
    cv::cvtColor(frameBgr, m_frameRgb, cv::COLOR_BGR2RGB);
    return m_api.estimatePose(m_context.poseHandle, m_frameRgb, box, &codes, &angles, &pose, &isHeadShoulder,
                              face);
}

void FrameAnalyzer::chooseTarget(const std::vector<DetectionBox>& headBoxes, int32_t& selectedHead,
                                 const std::vector<DetectionBox>& headShoulderBoxes, int32_t& selectedBody)
{
    // The nearest face is the user: compare the faces' own widths. The squared box takes its side
    // from the taller of width and height, so a long face or hairline behind the user would win.
    auto area = [](const DetectionBox& b) {
        if (b.rawWidth <= 0)
            return static_cast<float>(b.width) * static_cast<float>(b.height);
        return static_cast<float>(b.rawWidth) * static_cast<float>(b.rawWidth);
    };

    // Prefer a head in the lower half of the frame, where the user sits; a weak one there
    // still rules out strong heads elsewhere.
    float best = -999.0f;
    bool sawBandCandidate = false;
    for (size_t i = 0; i < headBoxes.size(); ++i) {
        const DetectionBox& b = headBoxes[i];
        if (b.y < kBandTop || b.y + b.height > kBandBottom)
            continue;
        if (b.score > kHeadScoreMin) {
            if (area(b) > best) {
                selectedHead = static_cast<int32_t>(i);
                best = area(b);
            }
            sawBandCandidate = true;
        }
        if (b.score > kWeakHeadScoreMin)
            sawBandCandidate = true;
    }
    if (!sawBandCandidate) {
        for (size_t i = 0; i < headBoxes.size(); ++i) {
            const DetectionBox& b = headBoxes[i];
            if (b.score > kHeadScoreMin && area(b) > best) {
                selectedHead = static_cast<int32_t>(i);
                best = area(b);
            }
        }
    }
    if (selectedHead == -1)
        return;

    const DetectionBox& h = headBoxes[selectedHead];
    float bestScore = -1.0f;
    for (size_t i = 0; i < headShoulderBoxes.size(); ++i) {
        const DetectionBox& b = headShoulderBoxes[i];
        if (b.x < h.x + kBodyMargin && b.y < h.y + kBodyMargin && h.x + h.width < b.x + b.width &&
            h.y + h.height < 2 * b.height && b.score > bestScore) {
            selectedBody = static_cast<int32_t>(i);
            bestScore = b.score;
        }
    }
}

} // namespace monitor
