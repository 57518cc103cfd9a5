// analyzeFrame on a real 640 x 480 upper-body frame with the real networks, one thread.
// The third argument sets the scene: 0 a still one with every frame detected (as before the
// detector's boxes were kept for unchanged frames), 1 a still one with the boxes kept, 2 a moving
// one (the frame and its mirror image in turn), where the boxes are never kept.
// The pose estimate runs on a session of the benchmark's own, so that the ways of placing the face
// points are timed side by side in one process on the same (shared, busy) machine.

#include "FrameAnalyzer.h"
#include "InferenceSession.h"
#include "ModelInitializeThread.h"
#include "SettingsModel.h"
#include "UpperBodyPoseEstimate.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tools {

using namespace monitor;

namespace {

struct Setup {
    bool ready = false;
    cv::Mat frame;
    cv::Mat mirrored;
    settings::SettingsModel settings;
    std::unique_ptr<estimators::InferenceSession> pose;
    estimators::upper_body::PoseScratch scratch;

    Setup()
    {
        // The libraries' loading lines would mix with the report.
        const int saved = dup(STDOUT_FILENO);
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ready = ModelInitializeThread::initializeModels(analysisContext(), LUMO_APP_DIR);
        static const estimators::SessionProfile profile{
            "pose", "", {},    estimators::upper_body::kInputHeight, estimators::upper_body::kInputWidth, 1,
            1,      1,  false, &estimators::upper_body::outputsFit};
        const std::string dir = std::string(LUMO_APP_DIR) + "/model/";
        int32_t code = 0;
        pose = estimators::createInferenceSession(profile, &code, (dir + "model2.binen").c_str(),
                                                  (dir + "model2.xmlen").c_str(), "CPU");
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        ready = ready && pose != nullptr;
        frame = cv::imread(std::string(LUMO_APP_DIR) + "/samples/sample.png", cv::IMREAD_COLOR);
        if (!frame.empty())
            cv::flip(frame, mirrored, 1);
        settings.active.distanceCalculateEnabled = true;
        settings.active.postureCalculateEnabled = true;
        settings.active.attentionCalculateEnabled = true;
        analysisContext().modelsReady = true;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The pose export as the library runs it, with the face points chosen here: 0 as the whole frame
// shows them, 1 from a second keypoint run on the face, 2 from the head-pose mesh (as shipped).
EstimatorApi apiWithFacePoints(Setup& s, int64_t facePoints)
{
    EstimatorApi api = EstimatorApi::libraries();
    api.estimatePoseOnBgr = [&s, facePoints](EstimatorHandle, const cv::Mat& frameBgr,
                                             const DetectionBox* box, PostureCodes* codes,
                                             PostureAngles* angles, UpperBodyPose* pose,
                                             const int32_t* boxIsHeadShoulder, const FacePoints* face) {
        return estimators::upper_body::estimatePose(*s.pose, s.scratch, frameBgr, *box,
                                                    *boxIsHeadShoulder != 0, facePoints == 1,
                                                    facePoints == 2 ? face : nullptr, *codes, *angles, *pose,
                                                    estimators::upper_body::FrameOrder::Bgr);
    };
    return api;
}

// First arg, 0: pose on every second frame (normal use); 1: on every frame (posture guide); 2: never.
// Second arg: the face points, see apiWithFacePoints.
void BM_AnalyzeFrame(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ready || s.frame.empty()) {
        state.SkipWithError("networks or sample missing in the application directory");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    s.settings.active.postureCalculateEnabled = mode != 2;
    s.settings.publishAnalysisSwitches();
    analysisContext().postureGuideMode = mode == 1;
    analysisContext().postureFrameToggle = false;
    const int scene = static_cast<int>(state.range(2));
    EstimatorApi api = apiWithFacePoints(s, state.range(1));
    api.reuseUnchangedDetections = scene != 0;
    FrameAnalyzer analyzer(analysisContext(), s.settings, api);
    bool mirror = false;
    for (auto _ : state) {
        FrameResult result;
        analyzer.analyzeFrame(mirror ? s.mirrored : s.frame, result);
        mirror = scene == 2 && !mirror;
        benchmark::DoNotOptimize(result.headBoxes.data());
    }
}
BENCHMARK(BM_AnalyzeFrame)->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tools

BENCHMARK_MAIN();
