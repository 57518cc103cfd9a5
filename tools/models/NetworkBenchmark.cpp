// One inference of each network in app/model, loaded through the estimators' own decryption and
// set-up path, on one thread; plus the network work of an average analysed frame (detector and
// head pose every frame, upper-body pose every second frame).

#include "InferenceSession.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace tools {

using namespace estimators;

namespace {

constexpr const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

struct Network {
    const char* name;
    SessionProfile profile;
    double scale; // sample scaling of the network input
};

// Input sizes and first-output counts as the three libraries configure them.
Network g_networks[] = {
    {"model1", {"detector", "", {}, 160, 224, 2, 1, 1, false, nullptr}, 1.0 / 255.0},
    {"model2", {"pose", "", {}, 112, 144, 1, 1, 1, false, nullptr}, 1.0},
    {"model3", {"headpose", "", {}, 64, 64, 3, 1, 1, false, nullptr}, 1.0},
};

struct Sessions {
    std::unique_ptr<InferenceSession> session[3];
    bool ready = false;

    Sessions()
    {
        // The loading lines would mix with the report.
        const int saved = dup(STDOUT_FILENO);
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // LUMO_BENCH_MODEL_DIR compares another converter's output against the built one.
        const char* otherDir = std::getenv("LUMO_BENCH_MODEL_DIR");
        const std::string dir =
            (otherDir != nullptr ? std::string(otherDir) : std::string(LUMO_APP_DIR) + "/model") + "/";
        const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
        ready = !photo.empty();
        for (int i = 0; i < 3 && ready; ++i) {
            const Network& n = g_networks[i];
            int32_t code = 0;
            session[i] = createInferenceSession(n.profile, &code, (dir + n.name + ".binen").c_str(),
                                                (dir + n.name + ".xmlen").c_str(), "CPU");
            if (!session[i]) {
                ready = false;
                break;
            }
            // A real picture rather than a constant, resized straight into the input blob.
            cv::Mat resized;
            cv::resize(photo, resized, session[i]->inputImage().size(), 0, 0, cv::INTER_AREA);
            resized.convertTo(session[i]->inputImage(), CV_32F, n.scale);
        }
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

Sessions& sessions()
{
    static Sessions s;
    return s;
}

void BM_Network(benchmark::State& state)
{
    Sessions& s = sessions();
    if (!s.ready) {
        state.SkipWithError(
            "networks missing in the model folder (build lumo_models) or the photo is missing");
        return;
    }
    InferenceSession& session = *s.session[state.range(0)];
    state.SetLabel(g_networks[state.range(0)].name);
    for (auto _ : state) {
        session.run();
        benchmark::DoNotOptimize(session.outputs().front().data);
    }
}
BENCHMARK(BM_Network)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Each iteration is one analysed frame; the pose network runs on every second one.
void BM_FrameNetworks(benchmark::State& state)
{
    Sessions& s = sessions();
    if (!s.ready) {
        state.SkipWithError(
            "networks missing in the model folder (build lumo_models) or the photo is missing");
        return;
    }
    bool withPose = true;
    for (auto _ : state) {
        s.session[0]->run();
        s.session[2]->run();
        if (withPose)
            s.session[1]->run();
        withPose = !withPose;
        benchmark::DoNotOptimize(s.session[0]->outputs().front().data);
    }
}
BENCHMARK(BM_FrameNetworks)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tools

BENCHMARK_MAIN();
