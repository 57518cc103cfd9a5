// What the camera service costs to have around: a real CamSentry on a private channel, asked
// to capture from the V4L2 path (no device here, so the pipeline starts and finds none), then
// measured from /proc. LUMO_CAMSENTRY points at another build's CamSentry to compare.

#include "FramePost.h"
#include "ServiceChild.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace camsentry {
namespace {

using namespace std::chrono_literals;

// Shared objects mapped into the process, each counted once.
int loadedLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash));
    }
    return static_cast<int>(names.size());
}

double pssMegabytes(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long kilobytes = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> kilobytes)
            return kilobytes / 1024.0;
    }
    return 0;
}

void serviceFootprint(benchmark::State& state)
{
    const char* program = std::getenv("LUMO_CAMSENTRY");
    TempDirectory dir;
    usePrivateChannel(dir.path());
    ::unsetenv("TAVRIN_CAMERA");
    double startMs = 0, libraries = 0, pss = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        ServiceChild service({"-debug", "-pipe", "footprint"}, {}, dir.file("output.txt"),
                             program ? program : ServiceChild::camSentryPath());
        if (!service.started() || !waitUntil([] { return TacamGetProcReady(); })) {
            state.SkipWithError("the service did not start");
            break;
        }
        startMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        waitUntil([] { return TacamStartCamera(); });
        // The capture thread has started the pipeline once it prints its error flag.
        if (!waitUntil([&] { return service.output().find("CCC_ERROR") != std::string::npos; })) {
            state.SkipWithError("capture did not start");
            break;
        }
        libraries += loadedLibraries(service.pid());
        pss += pssMegabytes(service.pid());
        TacamStopCamera();
        service.signal(SIGTERM);
        service.waitExit(30s);
        TacamGetProcReady(); // the service clears it on its way out
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["start_ms"] = startMs / runs;
    state.counters["libraries"] = libraries / runs;
    state.counters["pss_MB"] = pss / runs;
    removeSharedObjects(std::getenv("TAVRIN_FRAMEPOST_NAME"));
}
BENCHMARK(serviceFootprint)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace camsentry

BENCHMARK_MAIN();
