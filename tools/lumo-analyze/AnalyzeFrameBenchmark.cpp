// analyzeFrame on a real 640 x 480 upper-body frame with the real networks, one thread.

#include "FrameAnalyzer.h"
#include "ModelInitializeThread.h"
#include "SettingsModel.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <unistd.h>

namespace tools {

using namespace monitor;

namespace {

struct Setup {
    bool ready = false;
    cv::Mat frame;
    settings::SettingsModel settings;

    Setup()
    {
        // The libraries' loading lines would mix with the report.
        const int saved = dup(STDOUT_FILENO);
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ready = ModelInitializeThread::initializeModels(analysisContext(), LUMO_APP_DIR);
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        frame = cv::imread(std::string(LUMO_APP_DIR) + "/samples/sample.png", cv::IMREAD_COLOR);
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

// Arg 0: pose on every second frame (normal use); 1: on every frame (posture guide); 2: never.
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
    FrameAnalyzer analyzer(analysisContext(), s.settings, EstimatorApi::libraries());
    for (auto _ : state) {
        FrameResult result;
        analyzer.analyzeFrame(s.frame, result);
        benchmark::DoNotOptimize(result.headBoxes.data());
    }
}
BENCHMARK(BM_AnalyzeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tools

BENCHMARK_MAIN();
