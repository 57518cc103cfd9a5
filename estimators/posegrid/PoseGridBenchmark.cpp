// The upper-body pose estimate on a real portrait, one thread: arg 0 the whole frame only (the cost
// with the face points of the head-pose mesh), arg 1 with the second look at the face that reads the
// eye line when no head pose is at hand.

#include "InferenceSession.h"
#include "UpperBodyPoseEstimate.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

namespace estimators::test {

namespace {

struct Setup {
    std::unique_ptr<InferenceSession> session;
    upper_body::PoseScratch scratch;
    cv::Mat frameRgb;

    Setup()
    {
        static const SessionProfile profile{
            "pose", "", {},    upper_body::kInputHeight, upper_body::kInputWidth, 1,
            1,      1,  false, &upper_body::outputsFit};
        const std::string dir = std::string(LUMO_APP_DIR) + "/model/";
        int32_t code = 0;
        session = createInferenceSession(profile, &code, (dir + "model2.binen").c_str(),
                                         (dir + "model2.xmlen").c_str(), "CPU");
        const cv::Mat photo =
            cv::imread("/usr/lib/python3/dist-packages/skimage/data/astronaut.png", cv::IMREAD_COLOR);
        if (!photo.empty()) {
            cv::resize(photo(cv::Rect(0, 0, 512, 384)), frameRgb, cv::Size(640, 480));
            cv::cvtColor(frameRgb, frameRgb, cv::COLOR_BGR2RGB);
        }
    }
};

void BM_PoseEstimate(benchmark::State& state)
{
    static Setup s;
    if (!s.session || s.frameRgb.empty()) {
        state.SkipWithError("model2 or the portrait is missing");
        return;
    }
    // The astronaut's head-shoulder box as the detector finds it, roughly.
    const DetectionBox box{40, 40, 560, 439, 560, 0.99f};
    PostureCodes codes;
    PostureAngles angles;
    UpperBodyPose pose{};
    for (auto _ : state) {
        upper_body::estimatePose(*s.session, s.scratch, s.frameRgb, box, true, state.range(0) == 1, nullptr,
                                 codes, angles, pose);
        benchmark::DoNotOptimize(pose.points);
    }
}
BENCHMARK(BM_PoseEstimate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace estimators::test

BENCHMARK_MAIN();
