#include "ControlThread.h"

#include "FramePost.h"
#include "TestFakes.h"

#include <gtest/gtest.h>

namespace camsentry {
namespace {

struct ControlFixture : ::testing::Test {
    ManualClock clock{true};
    FakeChannel channel;
    FakeCaptureLibrary library;
    FakeCaptureControl capture;
    RecordingConsole console;
    std::atomic<bool> running{true};
    ControlThread control{channel, library, capture, clock, console, running};
    int passes = 0;

    // Runs the loop with `script` called at the end of every pass (its number, from 1).
    bool runWith(const std::function<void(int pass)>& script, int passLimit = 1000)
    {
        channel.onPassEnd = [&] {
            ++passes;
            script(passes);
            if (passes >= passLimit) {
                running = false;
            }
        };
        return control.run();
    }
};

// The GUI's last sign of life, in seconds after the service started; the loop must end at
// the first pass where it is more than 8 seconds old.
struct KeepaliveCase {
    int64_t keepaliveOffset;
    bool neverCalled;
    int64_t expectedEndMs;
};

TEST_F(ControlFixture, EndsAtTheFirstPassThatFindsTheKeepaliveOlderThanEightSeconds)
{
    const KeepaliveCase cases[] = {
        {0, false, 9000},    // 8.9 s old still counts as 8: one more pass
        {5, false, 14000},   // a later call pushes the end out
        {-100, false, 9000}, // an old call before we started: the GUI gets our start as grace
        {0, true, 9000},     // never called at all
    };
    for (const KeepaliveCase& c : cases) {
        ManualClock caseClock{true};
        FakeChannel caseChannel;
        FakeCaptureControl caseCapture;
        std::atomic<bool> caseRunning{true};
        caseChannel.keepalive =
            c.neverCalled ? 0 : static_cast<uint32_t>(ManualClock::kStartSeconds + c.keepaliveOffset);
        caseChannel.request = 1;
        ControlThread caseControl{caseChannel, library, caseCapture, caseClock, console, caseRunning};

        EXPECT_TRUE(caseControl.run());

        SCOPED_TRACE(c.keepaliveOffset);
        EXPECT_EQ(caseClock.elapsedMs(), c.expectedEndMs);
        EXPECT_FALSE(caseRunning.load());
        // Capture that was running is stopped, readiness withdrawn and the event removed.
        EXPECT_EQ(caseCapture.calls, (std::vector<std::string>{"start", "stop"}));
        EXPECT_EQ(caseChannel.procReady.back(), 0);
        EXPECT_FALSE(caseChannel.eventOpen);
    }
}

TEST_F(ControlFixture, FollowsTheCameraRequestAndPassesFrameRateAndStatusOn)
{
    std::vector<int64_t> passEnds;
    library.status = 3;
    EXPECT_TRUE(runWith(
        [&](int pass) {
            channel.keepalive = static_cast<uint32_t>(clock.nowSeconds());
            passEnds.push_back(clock.elapsedMs());
            if (pass == 2) {
                channel.request = 1;
            }
            if (pass == 4) {
                channel.fps = 1;
                channel.fpsFlag = true;
            }
            if (pass == 6) {
                channel.request = 0;
            }
        },
        8));

    EXPECT_TRUE(channel.eventOpen == false);
    EXPECT_EQ(channel.backendStatus, 3);
    EXPECT_EQ(library.count("config 13 1"), 1);
    EXPECT_FALSE(channel.fpsFlag);
    // Start on the pass after the request, stop likewise; the final stop comes at the end.
    EXPECT_EQ(capture.calls, (std::vector<std::string>{"start", "stop", "stop"}));
    EXPECT_EQ(channel.eventResets, 2);
    // 100 ms passes while idle, 1000 ms while capturing.
    const std::vector<int64_t> expected = {100, 200, 1200, 2200, 3200, 4200, 4300, 4400};
    EXPECT_EQ(passEnds, expected);
    EXPECT_EQ(channel.procReady, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST_F(ControlFixture, ReportsTheCameraInUseWhileCaptureStandsAside)
{
    // Between retries the library has no camera and knows of no holder.
    library.status = -1;
    capture.aside = true;
    runWith([&](int) { channel.keepalive = static_cast<uint32_t>(clock.nowSeconds()); }, 1);
    EXPECT_EQ(channel.backendStatus, framepost::camera_status::kInUseByOtherProgram);
}

TEST_F(ControlFixture, HandsTheChannelSinkToCapture)
{
    channel.request = 1;
    runWith([&](int) { channel.keepalive = static_cast<uint32_t>(clock.nowSeconds()); }, 1);
    EXPECT_EQ(capture.calls.front(), "start");
    EXPECT_NE(capture.sink, nullptr);
}

TEST_F(ControlFixture, WithoutTheEventTheLoopDoesNotRun)
{
    channel.eventCanBeCreated = false;
    EXPECT_FALSE(control.run());
    EXPECT_TRUE(channel.procReady.empty());
    EXPECT_TRUE(capture.calls.empty());
    EXPECT_NE(console.errText().find("camera event"), std::string::npos);
}

} // namespace
} // namespace camsentry
