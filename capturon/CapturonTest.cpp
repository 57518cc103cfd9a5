/*
 * Runs the capture library through its exported calls, from settings to delivered pixels. Most
 * tests replay generated images from a directory named in an environment variable; two put a
 * recorded V4L2 device behind the library instead. The callback copies what it needs into a shared
 * list under a lock, and the tests wait on that list or on the pipeline's frame counts rather than
 * sleeping. Settings, clock and backend are global to the process, so each test sets them before a
 * start and puts clock and backend back only after a stop.
 */
#include "Capturon.h"

#include "CameraCapture.h"
#include "CaptureSettings.h"
#include "CapturonTestSupport.h"
#include "FormatCodes.h"
#include "MediaCaptureClient.h"
#include "RecordedV4l2Device.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace capturon::test {

using namespace capturon;
using namespace platform;
using platform::test::ScopedEnv;
using platform::test::TempDir;
using platform::test::waitUntil;

namespace {

// What the callback saw, copied out because the pixels are gone once it returns. configWidth is
// the source width setting as read during the call, not afterwards.
struct Delivered {
    uint64_t size;
    int width, height;
    int64_t time;
    uint8_t first[3];
    int configWidth;
};

// Guards g_frames, which the callback fills while the test thread counts and reads it.
std::mutex g_lock;
std::vector<Delivered> g_frames;
// A registration serves one frame. While this is true the callback registers itself again and
// frames keep coming; clearing it lets the stream of calls run dry.
std::atomic<bool> g_reRegister{true};

void onFrame(const void* pixels, uint64_t size, int width, int height, int64_t time)
{
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_frames.push_back(
            {size, width, height, time, {bytes[0], bytes[1], bytes[2]}, get_config(kCfgSourceWidth)});
    }
    // Done after the guard's scope has ended, so g_lock is not held during the call into the
    // library.
    if (g_reRegister)
        register_callback(onFrame);
}

size_t framesSeen()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_frames.size();
}

bool waitForFrames(size_t count)
{
    return waitUntil([count] { return framesSeen() >= count; });
}

// Starts the pipeline, takes the first frame it delivers and stops it again.
bool firstFrameOfAStart(Delivered& frame)
{
    {
        // Cleared before the start, so that front() below belongs to this run and a frame
        // delivered at once is not thrown away.
        std::lock_guard<std::mutex> guard(g_lock);
        g_frames.clear();
    }
    if (!start_camera_pipeline())
        return false;
    register_callback(onFrame);
    const bool delivered = waitForFrames(1);
    // Stops on a timeout too, so the next start is not refused. The lock is taken only afterwards,
    // which lets a callback still under way finish its entry.
    stop_camera_pipeline();
    std::lock_guard<std::mutex> guard(g_lock);
    if (delivered)
        frame = g_frames.front();
    return delivered;
}

// Waits until the camera has offered two more frames: the first of them has then been decided
// on under the clock's current time, and pushed on when kept.
bool waitForTwoMoreOffers()
{
    const uint64_t mark = pipelineCounts().framesOffered;
    return waitUntil([mark] { return pipelineCounts().framesOffered >= mark + 2; });
}

// Likewise for frames that reached the callback step.
bool waitForTwoMoreFramesOut()
{
    const uint64_t mark = pipelineCounts().framesOut;
    return waitUntil([mark] { return pipelineCounts().framesOut >= mark + 2; });
}

// Frozen wall clock for the key-frame stage; sleeping passes no time.
class ManualClock : public Clock {
public:
    uint64_t nowMs() const override { return now; }
    // Returns at once, so a stage that sleeps between frames does not slow the test; only changes
    // to now let time pass.
    void sleepMs(uint64_t) override {}
    // Atomic because the test moves it forward while the pipeline is reading it.
    std::atomic<uint64_t> now{1700000000000ULL};
};

// Camera frames replayed from generated images: every pixel blue 10, green 20, red 30. The
// settings are those the camera service writes.
class CapturonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mat takes rows before columns, so the images are 320 wide and 240 high.
        cv::imwrite(m_dir.file("a.png"), cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)));
        cv::imwrite(m_dir.file("b.png"), cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)));
        std::lock_guard<std::mutex> guard(g_lock);
        g_frames.clear();
        g_reRegister = true;
        // Settings outlive a pipeline, so values changed by an earlier test are written over here.
        for (const camsentry::CaptureSetting& setting : camsentry::kCaptureSettings)
            config_camera(setting.index, setting.value);
    }
    void TearDown() override
    {
        // Comes first because a running pipeline may still read the clock and deliver frames; the
        // clock is put back to the system's before m_clock is destroyed.
        stop_camera_pipeline();
        setCaptureClock(nullptr);
        config_camera(kCfgLogThreshold, 0);
    }
    // A clock a test hands to the pipeline outlives it: TearDown stops the pipeline first.
    ManualClock m_clock;
    TempDir m_dir{"capturon-test"};
    // Must stay below m_dir: its value uses the directory's path, and members are destroyed in
    // reverse, so the variable is restored before the directory object goes.
    ScopedEnv m_camera{kCameraChoiceVariable, std::string(kFileCameraPrefix) + m_dir.path()};
};

} // namespace

TEST(CapturonLibrary, ExportsPlainNamesAndStartsWithItsDefaults)
{
    void* library = dlopen(CAPTURON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"config_camera", "config_camera_sz", "get_config", "get_config_sz", "get_camera_status",
          "register_callback", "start_camera_pipeline", "stop_camera_pipeline"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    auto getConfig = reinterpret_cast<int (*)(int)>(dlsym(library, "get_config"));
    auto configCamera = reinterpret_cast<void (*)(int, int)>(dlsym(library, "config_camera"));
    const std::vector<int> defaults = {0, 0, 0, 0, 0, 0, 640, 480, 20, 27, -1, 640, 480, 10, 27, 0, 0};
    // Reads the defaults before anything is written. Indices 0 and 16 lie just outside the table,
    // and the factor makes the expected value 0 there.
    for (int index = 0; index <= 16; ++index)
        EXPECT_EQ(getConfig(index), defaults[index] * (index >= 1 && index <= 15)) << index;
    // Writes outside 1 to 15 must leave no trace, while the one to 13 must be readable again.
    configCamera(0, 5);
    configCamera(16, 5);
    configCamera(13, 7);
    EXPECT_EQ(getConfig(0), 0);
    EXPECT_EQ(getConfig(16), 0);
    EXPECT_EQ(getConfig(13), 7);
    EXPECT_EQ(dlsym(library, "setCaptureClock"), nullptr); // internals stay hidden
    dlclose(library);
}

TEST_F(CapturonTest, DeliversConvertedFramesOneRegistrationAtATime)
{
    config_camera_sz(kCfgCameraSelection, "Integrated Camera");
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_STREQ(get_config_sz(kCfgDeviceName), ""); // a file camera is no device
    // A second start is refused while the first runs, but that is no stage failure, so the error
    // flag stays 0.
    EXPECT_FALSE(start_camera_pipeline());
    EXPECT_EQ(get_config(kCfgError), 0);
    EXPECT_EQ(get_config(kCfgSourceFps), 30);
    EXPECT_EQ(get_config(kCfgSourceFormat), kFormatBgra32);

    register_callback(onFrame);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(get_camera_status(), kMcStatusOpen);
    g_reRegister = false;
    const size_t before = framesSeen();
    // The registration already in place is used up by one more frame. After that the count must
    // stand still although frames go on reaching the callback step.
    ASSERT_TRUE(waitForFrames(before + 1));
    ASSERT_TRUE(waitForTwoMoreFramesOut()); // frames kept coming to an empty slot
    EXPECT_EQ(framesSeen(), before + 1);

    std::lock_guard<std::mutex> guard(g_lock);
    for (const Delivered& frame : g_frames) {
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 240);
        EXPECT_EQ(frame.size, 320u * 240u * 3u);
        EXPECT_EQ(frame.time, 0);
        // The callback can rely on the settings: the source width is already in place when a frame
        // is delivered.
        EXPECT_EQ(frame.configWidth, 320);
        EXPECT_EQ(std::vector<int>(frame.first, frame.first + 3), (std::vector<int>{30, 20, 10}));
    }
}

TEST_F(CapturonTest, OutputSettingsChooseConversionAndScaling)
{
    struct Case {
        int format, keepSize, outWidth, outHeight;
        int width, height;
        std::vector<int> firstPixel;
    };
    // The source is 320 x 240. Height 120 halves it to 160 x 120, and height 60 quarters it to 80
    // x 60 although the width setting says 100. With keepSize the output sizes are ignored. Format
    // 27 delivers blue first, 29 red first.
    const std::vector<Case> cases = {
        {27, 0, 640, 120, 160, 120, {10, 20, 30}}, // scaled by height, aspect kept
        {29, 0, 100, 60, 80, 60, {30, 20, 10}},    // the width setting is not used
        {27, 1, 640, 480, 320, 240, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        config_camera(kCfgOutputFormat, c.format);
        config_camera(kCfgKeepSourceSize, c.keepSize);
        config_camera(kCfgOutputWidth, c.outWidth);
        config_camera(kCfgOutputHeight, c.outHeight);
        Delivered frame{};
        ASSERT_TRUE(firstFrameOfAStart(frame));
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.size, uint64_t(c.width) * c.height * 3);
        EXPECT_EQ(std::vector<int>(frame.first, frame.first + 3), c.firstPixel);
    }
}

TEST_F(CapturonTest, RateChangesWhileRunningFollowTheClock)
{
    ManualClock& clock = m_clock;
    // Has to precede the start, since stages take their clock when they are created.
    setCaptureClock(&clock);
    // Registered first: with the clock frozen, the first frame is the only one, and it may be
    // through the pipeline before start returns.
    register_callback(onFrame);
    ASSERT_TRUE(start_camera_pipeline());
    ASSERT_TRUE(waitForFrames(1)); // the first frame always passes

    // Set before the clock moves: at a rate of 5 a second, a step of 999 ms would already let a
    // frame through.
    config_camera(kCfgOutputFps, 1);
    clock.now += 999;
    ASSERT_TRUE(waitForTwoMoreOffers()); // the camera keeps sending
    EXPECT_EQ(framesSeen(), 1u);
    // Completes 1000 ms since the first frame, exactly one period at 1 a second. The 199 and 1
    // below do the same for the 200 ms period at 5 a second.
    clock.now += 1;
    ASSERT_TRUE(waitForFrames(2));

    config_camera(kCfgOutputFps, 5);
    clock.now += 199;
    ASSERT_TRUE(waitForTwoMoreOffers());
    EXPECT_EQ(framesSeen(), 2u);
    clock.now += 1;
    ASSERT_TRUE(waitForFrames(3));

    // Also set before the jump, because 100 seconds at the old rate would release a frame.
    config_camera(kCfgOutputFps, 0); // no frame passes at all
    clock.now += 100000;
    ASSERT_TRUE(waitForTwoMoreOffers());
    EXPECT_EQ(framesSeen(), 3u);
}

TEST_F(CapturonTest, MissingCameraStillStartsAndShowsInTheStatus)
{
    // Overrides the fixture's directory until the end of this test.
    ScopedEnv camera(kCameraChoiceVariable, std::string(kFileCameraPrefix) + "/nonexistent/camera");
    LogCapture log(kLogVerbose);
    // Lets debug lines through, which the reset line matched below needs.
    config_camera(kCfgLogThreshold, 0);
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_EQ(get_config(kCfgSourceWidth), 0); // no frame yet
    EXPECT_EQ(get_config(kCfgSourceHeight), 0);
    // The start itself succeeds, so the status is where a caller learns that there is no camera.
    EXPECT_EQ(get_camera_status(), kMcStatusNoCamera);
    stop_camera_pipeline();
    EXPECT_EQ(get_camera_status(), kMcStatusIdle);

    const std::regex resetLine(
        R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} -- \[DBG\] -- cameracapture:\d+\tcameracapture:\d+\t)"
        R"(MCC reset camera ret=0,w=0,h=0,fps=0,mbft=0\n)");
    int matched = 0;
    // regex_match covers the whole line, so the prefix, both source positions and the closing
    // newline have to fit as well.
    for (const std::string& line : log.lines())
        matched += std::regex_match(line, resetLine);
    EXPECT_EQ(matched, 1);
    // The client's own lines come through the library's log.
    EXPECT_EQ(log.count("[INF] -- pl_mediacaptureclient:"), 1);
    EXPECT_EQ(log.count("\tcannot replay /nonexistent/camera"), 1);
}

TEST_F(CapturonTest, FailedAssemblyRaisesTheErrorFlagAndLeavesNothingRunning)
{
    LogCapture log(kLogVerbose);
    config_camera(kCfgLogThreshold, 5); // errors only
    // Scaling has to be on for the zero height to matter; with the source size kept, the output
    // height is not used.
    config_camera(kCfgKeepSourceSize, 0);
    config_camera(kCfgOutputHeight, 0); // scaling with no target size cannot start
    EXPECT_FALSE(start_camera_pipeline());
    EXPECT_EQ(get_config(kCfgError), 1);
    EXPECT_EQ(log.count("[ERR] -- cameracapture:"), 1);
    EXPECT_EQ(log.count("\tPL_Scale init error"), 1);
    EXPECT_EQ(log.count("[DBG]"), 0);
    stop_camera_pipeline(); // nothing to stop

    config_camera(kCfgOutputHeight, 480);
    ASSERT_TRUE(start_camera_pipeline());
    // The flag describes the latest start, so a good one clears the 1 left by the failure.
    EXPECT_EQ(get_config(kCfgError), 0);
}

TEST_F(CapturonTest, MjpegCameraDecodesIntoWhatTheOutputStagesTake)
{
    RecordedNode camera;
    camera.path = "/dev/video0";
    camera.card = "USB Camera";
    camera.formatListing = "\t[0]: 'MJPG' (Motion-JPEG, compressed)\n\t\tSize: Discrete 1280x720\n"
                           "\t\t\tInterval: Discrete 0.033s (30.000 fps)\n"
                           "\t\t\tInterval: Discrete 0.200s (5.000 fps)\n";
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", cv::Mat(720, 1280, CV_8UC3, cv::Scalar(10, 20, 30)), jpeg);
    camera.frame = [&jpeg](const V4l2Format&) { return jpeg; };
    RecordedV4l2Backend backend({camera});
    setV4l2Backend(&backend);
    // Runs its destructor before backend and jpeg are destroyed, also when an ASSERT leaves the
    // test early. TearDown would be too late: by then the running pipeline would be using locals
    // that no longer exist.
    struct Restore {
        ~Restore()
        {
            stop_camera_pipeline(); // before the backend goes
            setV4l2Backend(nullptr);
        }
    } restore;
    ScopedEnv device(kCameraChoiceVariable, "/dev/video0");
    struct Case {
        int format, keepSize;
        int width, height;
        std::vector<int> firstPixel;
    };
    // Decoded as red, green, blue (the second at 3/4 size) and scaled down from there.
    for (const Case& c : {Case{29, 1, 1280, 720, {30, 20, 10}}, Case{27, 0, 853, 480, {10, 20, 30}}}) {
        config_camera(kCfgOutputFormat, c.format);
        config_camera(kCfgKeepSourceSize, c.keepSize);
        Delivered frame{};
        ASSERT_TRUE(firstFrameOfAStart(frame));
        EXPECT_EQ(backend.chosenFormat("/dev/video0").fps, 5) << "the lowest rate that covers 5 a second";
        EXPECT_EQ(frame.width, c.width);
        // Scaling 720 lines to 480 gives a width of 1280 * 480 / 720 = 853.3, delivered as 853.
        EXPECT_EQ(frame.height, c.height);
        // JPEG is lossy, so the colours are compared within 3 instead of exactly.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(frame.first[i], c.firstPixel[i], 3) << "format " << c.format;
    }
}

TEST_F(CapturonTest, ReportsTheDeviceTheCameraResetFound)
{
    RecordedNode camera;
    camera.path = "/dev/video2";
    camera.card = "Integrated Camera";
    camera.formatListing = "\t[0]: 'YUYV' (YUYV 4:2:2)\n\t\tSize: Discrete 640x480\n"
                           "\t\t\tInterval: Discrete 0.033s (30.000 fps)\n";
    // Two bytes per pixel, the full size of a YUYV frame, so the reset has a frame to grab.
    camera.frame = [](const V4l2Format& f) {
        return std::vector<uint8_t>(size_t(f.width) * f.height * 2, 128);
    };
    RecordedV4l2Backend backend({camera});
    setV4l2Backend(&backend);
    // Removes the fixture's file camera, so the library goes to the first capture node of the
    // recorded backend.
    ScopedEnv firstCamera(kCameraChoiceVariable, std::nullopt);
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_STREQ(get_config_sz(kCfgDeviceName), "Integrated Camera");
    EXPECT_STREQ(get_config_sz(kCfgDevicePath), "/dev/video2");
    EXPECT_STREQ(get_config_sz(kCfgCameraSelection), "");
    // Stopped here and not left to TearDown, because the backend is a local that the pipeline may
    // use until it has stopped.
    stop_camera_pipeline();
    setV4l2Backend(nullptr);
}

} // namespace capturon::test
