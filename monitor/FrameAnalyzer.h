#pragma once

#include "AnalysisContext.h"
#include "FrameChange.h"
#include "FrameResult.h"

#include <functional>
#include <vector>

namespace settings {
struct SettingsModel;
} // namespace settings

namespace monitor {

// The estimator exports the analysis calls; tests replace them with controlled outputs.
struct EstimatorApi {
    std::function<int32_t(EstimatorHandle, const cv::Mat&, std::vector<DetectionBox>*,
                          std::vector<DetectionBox>*)>
        detect;
    // A null face makes the pose estimator look at the face with its own network.
    std::function<int32_t(EstimatorHandle, const cv::Mat&, const DetectionBox*, PostureCodes*, PostureAngles*,
                          UpperBodyPose*, const int32_t*, const FacePoints*)>
        estimatePose;
    // The same on the B, G, R frame itself; when set it is used instead, and no swapped copy of the
    // whole frame is made.
    std::function<int32_t(EstimatorHandle, const cv::Mat&, const DetectionBox*, PostureCodes*, PostureAngles*,
                          UpperBodyPose*, const int32_t*, const FacePoints*)>
        estimatePoseOnBgr;
    std::function<int32_t(EstimatorHandle, const cv::Mat&, const HeadRect*, HeadPoseAngles*, FacePoints*)>
        headPose;
    std::function<int32_t(const cv::Mat&, const HeadRect*, float*, const float*, const bool*)> distance;
    // A frame that has not visibly changed since the detector last ran keeps that run's boxes.
    bool reuseUnchangedDetections = false;

    // Bound to the estimator libraries, with detections reused.
    static EstimatorApi libraries();
};

// Turns one normalised 640 x 480 frame into a FrameResult. Runs on the capture thread only.
class FrameAnalyzer {
public:
    FrameAnalyzer(AnalysisContext& context, const settings::SettingsModel& settings, EstimatorApi api);

    // The caller resets `result` first and afterwards sets the status and queues it.
    void analyzeFrame(const cv::Mat& frameBgr, FrameResult& result);

    // Picks the user among the detections; both indices start at -1.
    static void chooseTarget(const std::vector<DetectionBox>& headBoxes, int32_t& selectedHead,
                             const std::vector<DetectionBox>& headShoulderBoxes, int32_t& selectedBody);

    // Frames in a row that may keep the boxes of the last detector run.
    static constexpr int kMaxDetectionReuses = 9;

private:
    // The detector's boxes for this frame; false when the detector failed.
    bool detect(EstimatorHandle detector, const cv::Mat& frameBgr, std::vector<DetectionBox>& heads,
                std::vector<DetectionBox>& bodies);
    void estimatePosture(const cv::Mat& frameBgr, const DetectionBox* head, DetectionBox* body,
                         const FacePoints* face, FrameResult& result);
    int32_t estimatePose(const cv::Mat& frameBgr, const DetectionBox* box, PostureCodes& codes,
                         PostureAngles& angles, UpperBodyPose& pose, int32_t isHeadShoulder,
                         const FacePoints* face);

    AnalysisContext& m_context;
    const settings::SettingsModel& m_settings;
    EstimatorApi m_api;
    cv::Mat m_frameRgb;
    FrameChange m_change;
    std::vector<DetectionBox> m_keptHeads;
    std::vector<DetectionBox> m_keptBodies;
    bool m_detectionsKept = false;
    int m_reuses = 0;
    HeadPoseAngles m_keptHeadPose;
    bool m_headPoseKept = false;
};

} // namespace monitor
