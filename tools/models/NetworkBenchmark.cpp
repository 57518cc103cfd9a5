// One inference of each network in app/model, loaded through the estimators' own decryption and
// set-up path, on one thread; plus the network work of an average analysed frame (detector and
// head pose every frame, upper-body pose every second frame). Each is timed on XNNPACK and on
// OpenCV's DNN module in the same process, so the two engines meet the same (shared, busy) machine.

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

// Set 0: the built networks on XNNPACK; 1: the same on OpenCV; 2: with LUMO_BENCH_MODEL_DIR,
// another converter's output on the default engine.
constexpr int kSets = 3;
const char* const kSetNames[kSets] = {" xnnpack", " opencv", " other"};

struct Sessions {
    std::unique_ptr<InferenceSession> session[kSets][3];
    std::string dirs[kSets];
    bool ready = false;

    Sessions()
    {
        // The loading lines would mix with the report.
        const int saved = dup(STDOUT_FILENO);
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        dirs[0] = dirs[1] = std::string(LUMO_APP_DIR) + "/model/";
        const char* otherDir = std::getenv("LUMO_BENCH_MODEL_DIR");
        if (otherDir != nullptr)
            dirs[2] = std::string(otherDir) + "/";
        const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
        ready = !photo.empty();
        for (int set = 0; set < kSets && ready && !dirs[set].empty(); ++set) {
            if (set == 1)
                setenv("TAVRIN_INFERENCE_ENGINE", "opencv", 1);
            else
                unsetenv("TAVRIN_INFERENCE_ENGINE");
            for (int i = 0; i < 3 && ready; ++i) {
                const Network& n = g_networks[i];
                int32_t code = 0;
                const std::string base = dirs[set] + n.name;
                auto& session = this->session[set][i];
                session = createInferenceSession(n.profile, &code, (base + ".binen").c_str(),
                                                 (base + ".xmlen").c_str(), "CPU");
                if (!session) {
                    ready = false;
                    break;
                }
                // A real picture rather than a constant, resized straight into the input blob.
                cv::Mat resized;
                cv::resize(photo, resized, session->inputImage().size(), 0, 0, cv::INTER_AREA);
                resized.convertTo(session->inputImage(), CV_32F, n.scale);
            }
        }
        unsetenv("TAVRIN_INFERENCE_ENGINE");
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

// Args: the network (0 to 2), the set (see Sessions).
void BM_Network(benchmark::State& state)
{
    Sessions& s = sessions();
    if (!s.ready) {
        state.SkipWithError(
            "networks missing in the model folder (build lumo_models) or the photo is missing");
        return;
    }
    const int set = static_cast<int>(state.range(1));
    if (!s.session[set][0]) {
        state.SkipWithError("no other set: LUMO_BENCH_MODEL_DIR is not set");
        return;
    }
    InferenceSession& session = *s.session[set][state.range(0)];
    state.SetLabel(std::string(g_networks[state.range(0)].name) + kSetNames[set]);
    for (auto _ : state) {
        session.run();
        benchmark::DoNotOptimize(session.outputs().front().data);
    }
}
BENCHMARK(BM_Network)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// Each iteration is one analysed frame; the pose network runs on every second one.
void BM_FrameNetworks(benchmark::State& state)
{
    Sessions& s = sessions();
    if (!s.ready) {
        state.SkipWithError(
            "networks missing in the model folder (build lumo_models) or the photo is missing");
        return;
    }
    const int set = static_cast<int>(state.range(0));
    if (!s.session[set][0]) {
        state.SkipWithError("no other set: LUMO_BENCH_MODEL_DIR is not set");
        return;
    }
    auto& session = s.session[set];
    state.SetLabel(kSetNames[set] + 1);
    bool withPose = true;
    for (auto _ : state) {
        session[0]->run();
        session[2]->run();
        if (withPose)
            session[1]->run();
        withPose = !withPose;
        benchmark::DoNotOptimize(session[0]->outputs().front().data);
    }
}
BENCHMARK(BM_FrameNetworks)->DenseRange(0, kSets - 1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tools

BENCHMARK_MAIN();
