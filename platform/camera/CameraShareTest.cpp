/*
 * Runs the capture client on a recorded V4L2 device whose node is a plain file in a temporary
 * directory, so that opens and closes can be watched without a camera. The fixture installs the
 * backend and names the node in the environment. The tests then call InitScenario and
 * FinitScenario and compare GetMCStatus with the watch's counts and with the flow of frames.
 * Status and counts change on other threads, so they are polled or read after a sync.
 */
#include "DeviceUseWatch.h"
#include "MediaCaptureClient.h"
#include "OtherProgram.h"
#include "RecordedV4l2Device.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace platform;
using platform::test::OtherProgram;
using platform::test::ownDescriptorsOn;
using platform::test::ScopedEnv;
using platform::test::TempDir;
using platform::test::waitUntil;
namespace fs = std::filesystem;

namespace {

const char* const kYuyvCamera = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
)";

std::vector<uint8_t> yuyvFrame(const V4l2Format& format)
{
    // YUYV takes two bytes a pixel, so 640x480 gives 614400 bytes, each of them 128.
    return std::vector<uint8_t>(size_t(format.width) * format.height * 2, 128);
}

// Never reset between tests, so a check must compare with an earlier reading, not with zero.
std::atomic<int> g_frames{0};
void countFrame(void*, int, int, uint32_t, const void*, size_t)
{
    ++g_frames;
}

class CameraShareTest : public ::testing::Test {
protected:
    CameraShareTest()
    {
        std::ofstream{node}; // the stand-in device node
        RecordedNode recorded;
        recorded.path = node;
        recorded.card = "Integrated Camera";
        recorded.formatListing = kYuyvCamera;
        recorded.frame = yuyvFrame;
        backend = std::make_unique<RecordedV4l2Backend>(std::vector<RecordedNode>{recorded});
        setV4l2Backend(backend.get());
    }
    ~CameraShareTest() override
    {
        // Ends the capture while its backend is still installed and alive; members are destroyed
        // only after this body.
        FinitScenario();
        setV4l2Backend(nullptr);
    }

    bool framesFlow()
    {
        const int seen = g_frames;
        // Asks for three new frames: with 5 seen it waits for the count to reach 8.
        return waitUntil([&] { return g_frames > seen + 2; });
    }

    TempDir dir{"camera-share"};
    // Resolved because links under /proc show the real path and the watch compares them with this
    // text. It is built from dir, so it must be declared after it.
    const std::string node = fs::canonical(dir.path()).string() + "/video0";
    std::unique_ptr<RecordedV4l2Backend> backend;
    ScopedEnv camera{kCameraChoiceVariable, node};
};

TEST_F(CameraShareTest, StepsAsideWhenAnotherProgramOpensTheCameraAndWaitsForItToClose)
{
    ScopedEnv sharing(kCameraShareVariable, std::nullopt);
    ASSERT_EQ(InitScenario(2, nullptr, countFrame, 0), 1);
    ASSERT_EQ(GetMCStatus(), kMcStatusOpen);
    // Our own opens (listing the node, then opening it to stream) are ours, not another program's.
    ASSERT_TRUE(deviceUseWatch().sync(20000));
    EXPECT_EQ(deviceUseWatch().otherHolders(node), 0);
    EXPECT_TRUE(framesFlow());
    // Nor is any other open of ours, such as the capture library's probe before it starts.
    currentV4l2Backend().open(node).reset();
    // The watch thread counts later than the open itself; without the sync a miscount could go
    // unseen.
    ASSERT_TRUE(deviceUseWatch().sync(20000));
    EXPECT_EQ(deviceUseWatch().otherHolders(node), 0);
    EXPECT_TRUE(framesFlow());
    EXPECT_EQ(GetMCStatus(), kMcStatusOpen);

    {
        OtherProgram other(node);
        EXPECT_TRUE(waitUntil([&] { return GetMCStatus() == kMcStatusInUse; }));
        // Released: our descriptor is closed, so the other program's requests are not refused.
        EXPECT_EQ(ownDescriptorsOn(node), 0);

        // Restarting while it still holds the node opens nothing and stays aside.
        FinitScenario();
        EXPECT_EQ(GetMCStatus(), kMcStatusInUse);
        EXPECT_EQ(InitScenario(2, nullptr, countFrame, 0), 0);
        EXPECT_EQ(GetMCStatus(), kMcStatusInUse);
        EXPECT_EQ(ownDescriptorsOn(node), 0);
        FinitScenario();
    }
    // The other program ended with the block. Its close must be counted before the status can be
    // expected to be idle.
    ASSERT_TRUE(deviceUseWatch().sync(20000));
    EXPECT_EQ(deviceUseWatch().otherHolders(node), 0);
    EXPECT_EQ(GetMCStatus(), kMcStatusIdle);
    ASSERT_EQ(InitScenario(2, nullptr, countFrame, 0), 1);
    EXPECT_TRUE(framesFlow());
}

TEST_F(CameraShareTest, KeepsTheCameraWhenSharingIsOff)
{
    ScopedEnv sharing(kCameraShareVariable, "0");
    ASSERT_EQ(InitScenario(2, nullptr, countFrame, 0), 1);
    // A watch of the test's own sees the other program's open before we look.
    DeviceUseWatch probe;
    // Must come before the other program starts, since earlier opens are not counted. For the same
    // reason our camera's descriptor, already open, does not add to the expected 1.
    ASSERT_TRUE(probe.watch(node));
    OtherProgram other(node);
    ASSERT_TRUE(waitUntil([&] { return probe.otherHolders(node) == 1; }));
    EXPECT_TRUE(framesFlow());
    EXPECT_EQ(GetMCStatus(), kMcStatusOpen);
}

TEST_F(CameraShareTest, ABusyDeviceIsInUseNotFailed)
{
    RecordedNode busy;
    busy.path = "/dev/video-busy";
    busy.card = "Integrated Camera";
    busy.formatListing = kYuyvCamera;
    busy.frame = yuyvFrame;
    busy.busy = true;
    RecordedV4l2Backend busyBackend({busy});
    setV4l2Backend(&busyBackend);
    ScopedEnv busyCamera(kCameraChoiceVariable, busy.path);
    EXPECT_EQ(InitScenario(2, nullptr, countFrame, 0), 0);
    EXPECT_EQ(GetMCStatus(), kMcStatusInUse);
    FinitScenario();
    // busyBackend ends with this body, before the fixture's destructor runs, so the capture is
    // finished and the global pointer put back here.
    setV4l2Backend(backend.get());
}

} // namespace
