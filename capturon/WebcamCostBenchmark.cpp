// What the camera service's capture path costs on a webcam: a recorded V4L2 device replaying
// real 1280 x 720 MJPEG frames at 30 a second, captured through the library with the service's
// settings at 1 and at 5 frames per second. Each run is a child process of its own, so its CPU
// share and PSS are the capture path's alone; the old path (every frame the camera gives decoded
// in full to BGRA, the rate decided afterwards) runs beside the new one for comparison.

#include "CameraCapture.h"
#include "CaptureSettings.h"
#include "Capturon.h"
#include "RecordedV4l2Device.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace capturon {
namespace {

constexpr int kMeasureSeconds = 10;
constexpr int kWarmUpSeconds = 2;
constexpr const char* kChildFlag = "--capture-run";

std::vector<std::vector<uint8_t>> readFrames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::vector<uint8_t>> frames;
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        frames.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return frames;
}

long pssKilobytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    long kilobytes = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> kilobytes)
            return kilobytes;
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The channel copy the service makes of every delivered frame.
std::vector<uint8_t> g_channel(1280 * 720 * 3);
std::atomic<int> g_delivered{0};

void onFrame(const void* pixels, uint64_t size, int, int, int64_t)
{
    std::memcpy(g_channel.data(), pixels, std::min<uint64_t>(size, g_channel.size()));
    ++g_delivered;
    register_callback(onFrame);
}

// The child: one capture run, its figures on standard output.
int captureRun(bool oldPath, int fps)
{
    const std::vector<std::vector<uint8_t>> frames = readFrames(LUMO_WEBCAM_FRAMES);
    if (frames.empty())
        return 1;
    platform::RecordedNode webcam;
    webcam.path = "/dev/video0";
    webcam.card = "USB Webcam";
    webcam.formatListing = "\t[0]: 'MJPG' (Motion-JPEG, compressed)\n\t\tSize: Discrete 1280x720\n"
                           "\t\t\tInterval: Discrete 0.033s (30.000 fps)\n";
    size_t next = 0;
    // Lent, not copied: a real camera fills its buffers without the service's help.
    webcam.lentFrame = [&](const platform::V4l2Format&) { return &frames[next++ % frames.size()]; };
    platform::RecordedV4l2Backend backend({webcam});
    platform::setV4l2Backend(&backend);
    ::setenv("TAVRIN_CAMERA", "/dev/video0", 1);
    setDecideBeforeDecoding(!oldPath);
    config_camera(kCfgLogThreshold, 6); // quiet
    for (const camsentry::CaptureSetting& setting : camsentry::kCaptureSettings)
        config_camera(setting.index, setting.value);
    config_camera(kCfgOutputFps, fps);
    if (!start_camera_pipeline())
        return 1;
    register_callback(onFrame);
    std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));

    const int deliveredBefore = g_delivered, cameraBefore = backend.framesDelivered(webcam.path);
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const int delivered = g_delivered - deliveredBefore;
    const int camera = backend.framesDelivered(webcam.path) - cameraBefore;
    const long pss = pssKilobytes();
    stop_camera_pipeline();
    platform::setV4l2Backend(nullptr);
    std::printf("%f %ld %f %f\n", 100.0 * cpu / wall, pss, delivered / wall, camera / wall);
    return 0;
}

// Runs a capture in a fresh copy of this program and reads its figures.
bool runChild(bool oldPath, int fps, double& cpuPercent, long& pss, double& delivered, double& camera)
{
    int output[2];
    if (::pipe(output) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string fpsText = std::to_string(fps);
    std::string self = "/proc/self/exe", flag = kChildFlag, path = oldPath ? "old" : "new";
    char* argv[] = {self.data(), flag.data(), path.data(), const_cast<char*>(fpsText.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (spawned == 0 && (n = ::read(output[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::istringstream figures(text);
    return static_cast<bool>(figures >> cpuPercent >> pss >> delivered >> camera);
}

void webcamCapture(benchmark::State& state)
{
    const bool oldPath = state.range(0) != 0;
    const int fps = static_cast<int>(state.range(1));
    double cpuPercent = 0, delivered = 0, camera = 0;
    long pss = 0;
    for (auto _ : state) {
        if (!runChild(oldPath, fps, cpuPercent, pss, delivered, camera)) {
            state.SkipWithError("the capture run failed");
            return;
        }
    }
    state.SetLabel(oldPath ? "old: decode, then decide" : "decide, then decode");
    state.counters["cpu_percent_of_a_core"] = cpuPercent;
    state.counters["pss_MB"] = pss / 1024.0;
    state.counters["frames_per_s"] = delivered;
    state.counters["camera_frames_per_s"] = camera;
}
BENCHMARK(webcamCapture)
    ->ArgNames({"old", "fps"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 5})
    ->Args({1, 5})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace capturon

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], capturon::kChildFlag) == 0)
        return capturon::captureRun(std::strcmp(argv[2], "old") == 0, std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
