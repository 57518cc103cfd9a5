// The capture thread's preparation of one 640 x 480 frame: the covered and dark checks, the
// smoothing of sensor noise and, for a dim frame, the lift to a normal exposure.

#include "FramePreparer.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

void BM_PrepareFrame(benchmark::State& state)
{
    cv::Mat frame = cv::imread(LUMO_APP_DIR "/samples/sample.png", cv::IMREAD_COLOR);
    if (frame.empty()) {
        state.SkipWithError("no sample frame");
        return;
    }
    if (state.range(0) == 1)
        frame.convertTo(frame, -1, 0.5); // a dim room
    monitor::FramePreparer preparer(LUMO_APP_DIR "/shelterOff.png");
    for (auto _ : state) {
        monitor::PreparedFrame prepared = preparer.prepare(frame);
        benchmark::DoNotOptimize(prepared.frame.data);
    }
}
BENCHMARK(BM_PrepareFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// One thread, as the analysis runs.
int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
