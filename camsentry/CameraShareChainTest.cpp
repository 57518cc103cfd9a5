// The camera service over the real capture library and camera client, on a recorded camera
// whose node is a stand-in file: another program opening that file must reach the channel as
// "in use", with the device closed and no failure on the way.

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
#include <thread>

namespace camsentry {
namespace {

using platform::test::waitUntil;

const char* const kYuyvCamera = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 1280x720
			Interval: Discrete 0.033s (30.000 fps)
)";

TEST(CameraShareChain, AnotherProgramOpeningTheCameraReachesTheChannelAsInUse)
{
    platform::test::TempDir dir("camsentry-share");
    const std::string node = std::filesystem::canonical(dir.path()).string() + "/video0";
    std::ofstream{node};
    platform::RecordedNode recorded;
    recorded.path = node;
    recorded.card = "Integrated Camera";
    recorded.formatListing = kYuyvCamera;
    recorded.frame = [](const platform::V4l2Format& f) {
        return std::vector<uint8_t>(size_t(f.width) * f.height * 2, 128);
    };
    platform::RecordedV4l2Backend backend({recorded});
    platform::setV4l2Backend(&backend);
    platform::test::ScopedEnv camera(platform::kCameraChoiceVariable, node);
    platform::test::ScopedEnv sharing(platform::kCameraShareVariable, std::nullopt);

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
    platform::setV4l2Backend(nullptr);
}

} // namespace
} // namespace camsentry
