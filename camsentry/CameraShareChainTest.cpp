// The camera service over the real capture library and camera client, on a recorded camera
// whose node is a stand-in file: another program opening that file must reach the channel as
// "in use", with the device closed and no failure on the way.

#include "CameraCapture.h"
#include "CaptureLoop.h"
#include "ControlThread.h"
#include "DeviceUseWatch.h"
#include "FramePost.h"
#include "MediaCaptureClient.h"
#include "OtherProgram.h"
#include "RecordedV4l2Device.h"
#include "SystemPorts.h"
#include "TestFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace camsentry {
namespace {

using platform::test::waitUntil;

const char* const kYuyvCamera = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 1280x720
			Interval: Discrete 0.033s (30.000 fps)
)";

// A recorded camera on a stand-in node, chosen as the camera while it lives.
struct RecordedCamera {
    RecordedCamera()
    {
        std::ofstream{node};
        platform::RecordedNode recorded;
        recorded.path = node;
        recorded.card = "Integrated Camera";
        recorded.formatListing = kYuyvCamera;
        recorded.frame = [](const platform::V4l2Format& f) {
            return std::vector<uint8_t>(size_t(f.width) * f.height * 2, 128);
        };
        backend =
            std::make_unique<platform::RecordedV4l2Backend>(std::vector<platform::RecordedNode>{recorded});
        platform::setV4l2Backend(backend.get());
    }
    ~RecordedCamera() { platform::setV4l2Backend(nullptr); }

    platform::test::TempDir dir{"camsentry-share"};
    const std::string node = std::filesystem::canonical(dir.path()).string() + "/video0";
    std::unique_ptr<platform::RecordedV4l2Backend> backend;
    platform::test::ScopedEnv camera{platform::kCameraChoiceVariable, node};
    platform::test::ScopedEnv sharing{platform::kCameraShareVariable, std::nullopt};
};

TEST(CameraShareChain, AnotherProgramOpeningTheCameraReachesTheChannelAsInUse)
{
    RecordedCamera recorded;
    const std::string& node = recorded.node;

    SystemClock clock;
    RecordingConsole console;
    CapturonLibrary library;
    CaptureLoop capture(library, clock, console);
    FakeChannel channel;
    channel.request = framepost::kCameraRequestStart;
    std::atomic<bool> running{true};
    std::atomic<int> status{-1};
    std::atomic<bool> failed{false};
    channel.onPassEnd = [&] {
        channel.keepalive = static_cast<uint32_t>(clock.nowSeconds());
        status = channel.backendStatus;
        // 0, 2 and 3 would show the GUI a failed camera.
        if (status == 0 || status == 2 || status == 3)
            failed = true;
    };
    takeSunkFrames();
    ControlThread control(channel, library, capture, clock, console, running);
    std::thread controlThread([&] { control.run(); });

    EXPECT_TRUE(waitUntil([&] { return status == 1 && !takeSunkFrames().empty(); }));
    {
        platform::test::OtherProgram other(node);
        EXPECT_TRUE(waitUntil([&] { return status == framepost::camera_status::kInUseByOtherProgram; }));
        EXPECT_TRUE(waitUntil([&] { return capture.standingAside(); }));
        EXPECT_EQ(platform::test::ownDescriptorsOn(node), 0);
    }
    EXPECT_FALSE(failed);

    running = false;
    clock.wakeAll();
    controlThread.join();
}

class FrozenPacing : public capturon::Clock {
public:
    uint64_t nowMs() const override { return now; }
    void sleepMs(uint64_t) override {}
    std::atomic<uint64_t> now{1700000000000ULL};
};

// The camera keeps its stream; the rate the program asks for is the rate frames reach the channel.
TEST(CameraRateChain, FramesReachTheChannelAtTheRateTheProgramAsksFor)
{
    constexpr int kSleepers = 3; // control thread, capture thread and watchdog
    RecordedCamera recorded;
    FrozenPacing pacing;
    capturon::setCaptureClock(&pacing);
    ManualClock clock{false};
    RecordingConsole console;
    CapturonLibrary library;
    CaptureLoop capture(library, clock, console);
    FakeChannel channel;
    channel.request = framepost::kCameraRequestStart;
    std::atomic<bool> running{true};
    takeSunkFrames();
    size_t sunk = 0;
    const auto framesSunk = [&] {
        sunk += takeSunkFrames().size();
        return sunk;
    };
    ControlThread control(channel, library, capture, clock, console, running);
    std::thread controlThread([&] { control.run(); });

    ASSERT_TRUE(clock.settle(kSleepers));
    ASSERT_TRUE(waitUntil([&] { return framesSunk() == 1; })); // the first frame always passes
    for (const int fps : {framepost::kWatchingFps, framepost::kPostureGuideFps}) {
        SCOPED_TRACE(fps);
        channel.fps = fps;
        channel.fpsFlag = true;
        ASSERT_TRUE(clock.advance(1000, kSleepers)); // one pass of the control thread
        ASSERT_FALSE(channel.fpsFlag);
        const size_t before = framesSunk();
        pacing.now += 1000 / fps - 1;
        const uint64_t mark = capturon::pipelineCounts().framesOffered;
        ASSERT_TRUE(waitUntil([mark] { return capturon::pipelineCounts().framesOffered >= mark + 2; }));
        EXPECT_EQ(framesSunk(), before);
        pacing.now += 1;
        EXPECT_TRUE(waitUntil([&] { return framesSunk() == before + 1; }));
    }

    running = false;
    clock.wakeAll();
    controlThread.join();
    capturon::setCaptureClock(nullptr);
}

} // namespace
} // namespace camsentry
