// One camera frame through the channel (TacamAddImage + TacamGetImage) against the two plain
// copies that are the least any shared-memory hand-over costs.

#include "FramePost.h"
#include "FrameRegion.h"
#include "TestChannel.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// 1280 * 720 * 3 is 2,764,800 bytes, which stays below kFrameBufferSize (3,692,544), so the frame
// fits a slot.
constexpr size_t kFrameBytes = kWidth * kHeight * 3;

void BM_ChannelAddAndGet(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameBytes, 0x5a);
    // Sized for the largest frame, not this one, because TacamGetImage requires a destination of
    // kFrameBufferSize bytes.
    std::vector<uint8_t> destination(framepost::kFrameBufferSize);
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    // Each pass takes out the frame it put in, so the two-slot ring does not fill up however many
    // iterations run.
    for (auto _ : state) {
        if (!TacamAddImage(source.data(), kFrameBytes, kWidth, kHeight, 0) ||
            !TacamGetImage(destination.data(), &length, &width, &height, &timestamp)) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("the channel refused a frame");
            break;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void BM_TwoMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameBytes, 0x5a);
    std::vector<uint8_t> middle(framepost::kFrameBufferSize);
    std::vector<uint8_t> destination(framepost::kFrameBufferSize);
    for (auto _ : state) {
        std::memcpy(middle.data(), source.data(), kFrameBytes);
        benchmark::ClobberMemory();
        std::memcpy(destination.data(), middle.data(), kFrameBytes);
        // Handing the pointer to DoNotOptimize makes the buffer count as used, so the compiler
        // cannot drop the copy as dead work.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

BENCHMARK(BM_ChannelAddAndGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // A channel of its own, never the user's.
    framepost::test::TestChannel channel;
    // Must come before the first Tacam call, which attaches under the names the environment gives
    // at that moment.
    channel.exportToEnvironment();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
