// How long the capture thread goes without frames when the camera service is killed: the
// real service plays the demo clip, is killed with SIGKILL again and again, and each round
// times the way back to a restarted service and to the next frame.

#include "CaptureServiceFixture.h"
#include "FramePost.h"
#include "ImageCapturer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace monitor::test {
namespace {

using Clock = std::chrono::steady_clock;
using platform::test::waitUntil;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds the minimum, median and maximum as counters whose names start with `name`. The vector is a
// copy, so sorting it leaves the caller's order alone. With an even count the upper of the two
// middle values serves as the median: 20 values give index 10, the eleventh.
void addSpread(benchmark::State& state, const char* name, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[std::string(name) + "_min_s"] = values.front();
    state.counters[std::string(name) + "_median_s"] = values[values.size() / 2];
    state.counters[std::string(name) + "_max_s"] = values.back();
}

// Each round waits until frames flow, kills the service and takes two times from that same
// instant, so the "frames" time includes the "restart" time.
void killedServiceRecovery(benchmark::State& state)
{
    const platform::test::ScopedEnv camera("TAVRIN_CAMERA", "file:" LUMO_APP_DIR "/samples/demo-clip.avi");
    TacamSetProcReady(0);
    AnalysisContext context;
    ResultQueue queue;
    ImageCapturer::Parts parts = ImageCapturer::defaultParts();
    parts.serviceProgram = LUMO_APP_DIR "/CamSentry";
    parts.shutterPicture = LUMO_APP_DIR "/shelterOff.png";
    // An empty analysis keeps the cost of the estimators out of the measured times.
    parts.analyze = [](const cv::Mat&, FrameResult&) {};
    ImageCapturer capturer(context, queue, std::move(parts));
    std::atomic<int> captured{0};
    QObject::connect(&capturer, &ImageCapturer::sigImageCaptured, [&] { ++captured; });
    capturer.start();

    std::vector<double> restarts;
    std::vector<double> frames;
    for (auto _ : state) {
        FrameResult drained;
        while (queue.tryPop(drained)) {
        }
        const int before = captured;
        std::vector<pid_t> services;
        // Exactly one service must be running besides a new frame having come, because services[0]
        // is the process that gets killed.
        if (!waitUntil(
                [&] { return captured > before && (services = serviceChildren(getpid())).size() == 1; })) {
            state.SkipWithError("no frames from the camera service");
            break;
        }
        const Clock::time_point killed = Clock::now();
        ::kill(services[0], SIGKILL);
        // The killed process can still be listed for a moment, so only a different pid counts as
        // the restart.
        if (!waitUntil([&] {
                const auto now = serviceChildren(getpid());
                return now.size() == 1 && now[0] != services[0];
            })) {
            state.SkipWithError("the service was not restarted");
            break;
        }
        restarts.push_back(secondsSince(killed));
        // Frames counted from here come through the new service.
        const int atRestart = captured;
        if (!waitUntil([&] { return captured > atRestart; }, std::chrono::seconds(60))) {
            state.SkipWithError("frames did not resume");
            break;
        }
        frames.push_back(secondsSince(killed));
        // With UseManualTime() this value is the round's time, which leaves out the wait for
        // frames before the kill.
        state.SetIterationTime(frames.back());
    }
    // The capturer works with context and queue, which live in this function, so its thread has to
    // end before they go. Failed rounds break out of the loop and come through here too.
    context.captureStopRequested = true;
    capturer.wait();
    addSpread(state, "restart", restarts);
    addSpread(state, "frames", frames);
}

BENCHMARK(killedServiceRecovery)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace monitor::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Lives until main returns, so the channel's names are removed only after the benchmarks have
    // run.
    const monitor::PrivateCaptureChannel channel;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
