#include "Capturon.h"

#include "CameraCapture.h"
#include "CapturonTestSupport.h"
#include "MediaCaptureClient.h"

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

using namespace capturon;
using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Delivered {
    uint64_t size;
    int width, height;
    int64_t time;
    uint8_t first[3];
    int configWidth;
};

std::mutex g_lock;
std::vector<Delivered> g_frames;
std::atomic<bool> g_reRegister{true};

void onFrame(const void* pixels, uint64_t size, int width, int height, int64_t time)
{
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_frames.push_back({size, width, height, time, {bytes[0], bytes[1], bytes[2]}, get_config(6)});
    }
    if (g_reRegister)
        register_callback(onFrame);
}

size_t framesSeen()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_frames.size();
}

bool waitForFrames(size_t count, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (framesSeen() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Settings as the camera service gives them.
void configureLikeTheCameraService()
{
    const int values[][2] = {{5, 0},    {6, 1280}, {7, 720}, {8, 30},  {9, 29},
                             {11, 640}, {12, 480}, {13, 5},  {14, 29}, {15, 1}};
    for (const auto& v : values)
        config_camera(v[0], v[1]);
}

// Camera frames replayed from generated images: every pixel blue 10, green 20, red 30.
class CapturonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("capturon-test-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        cv::imwrite((m_dir / "a.png").string(), cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)));
        cv::imwrite((m_dir / "b.png").string(), cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)));
        setenv("TAVRIN_CAMERA", ("file:" + m_dir.string()).c_str(), 1);
        std::lock_guard<std::mutex> guard(g_lock);
        g_frames.clear();
        g_reRegister = true;
        configureLikeTheCameraService();
    }
    void TearDown() override
    {
        stop_camera_pipeline();
        setCaptureClock(nullptr);
        config_camera(1, 0);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// Frozen wall clock for the key-frame stage; sleeping passes no time.
class ManualClock : public Clock {
public:
    uint64_t nowMs() const override { return now; }
    void sleepMs(uint64_t) override {}
    std::atomic<uint64_t> now{1700000000000ULL};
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
    for (int index = 0; index <= 16; ++index)
        EXPECT_EQ(getConfig(index), defaults[index] * (index >= 1 && index <= 15)) << index;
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
    EXPECT_STREQ(get_config_sz(3), "");
    config_camera_sz(5, "Integrated Camera");
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_FALSE(start_camera_pipeline());
    EXPECT_EQ(get_config(2), 0);
    EXPECT_EQ(get_config(8), 30);
    EXPECT_EQ(get_config(9), 34);

    register_callback(onFrame);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(get_camera_status(), kMcStatusOpen);
    g_reRegister = false;
    const size_t before = framesSeen();
    ASSERT_TRUE(waitForFrames(before + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // two more frames' worth at 5 per second
    EXPECT_EQ(framesSeen(), before + 1);

    std::lock_guard<std::mutex> guard(g_lock);
    for (const Delivered& frame : g_frames) {
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 240);
        EXPECT_EQ(frame.size, 320u * 240u * 3u);
        EXPECT_EQ(frame.time, 0);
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
    const std::vector<Case> cases = {
        {27, 0, 640, 120, 160, 120, {10, 20, 30}}, // scaled by height, aspect kept
        {29, 0, 100, 60, 80, 60, {30, 20, 10}},    // the width setting is not used
        {27, 1, 640, 480, 320, 240, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        config_camera(14, c.format);
        config_camera(15, c.keepSize);
        config_camera(11, c.outWidth);
        config_camera(12, c.outHeight);
        {
            std::lock_guard<std::mutex> guard(g_lock);
            g_frames.clear();
        }
        ASSERT_TRUE(start_camera_pipeline());
        register_callback(onFrame);
        ASSERT_TRUE(waitForFrames(1));
        stop_camera_pipeline();
        std::lock_guard<std::mutex> guard(g_lock);
        const Delivered& frame = g_frames.front();
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.size, uint64_t(c.width) * c.height * 3);
        EXPECT_EQ(std::vector<int>(frame.first, frame.first + 3), c.firstPixel);
    }
}

TEST_F(CapturonTest, RateChangesWhileRunningFollowTheClock)
{
    ManualClock clock;
    setCaptureClock(&clock);
    ASSERT_TRUE(start_camera_pipeline());
    register_callback(onFrame);
    ASSERT_TRUE(waitForFrames(1)); // the first frame always passes

    config_camera(13, 1);
    clock.now += 999;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the camera keeps sending
    EXPECT_EQ(framesSeen(), 1u);
    clock.now += 1;
    ASSERT_TRUE(waitForFrames(2));

    config_camera(13, 5);
    clock.now += 199;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(framesSeen(), 2u);
    clock.now += 1;
    ASSERT_TRUE(waitForFrames(3));

    config_camera(13, 0); // no frame passes at all
    clock.now += 100000;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(framesSeen(), 3u);
}

TEST_F(CapturonTest, MissingCameraStillStartsAndShowsInTheStatus)
{
    setenv("TAVRIN_CAMERA", "file:/nonexistent/camera", 1);
    LogCapture log(kLogVerbose);
    config_camera(1, 0);
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_EQ(get_config(6), 0); // no frame yet
    EXPECT_EQ(get_config(7), 0);
    EXPECT_EQ(get_camera_status(), kMcStatusNoCamera);
    stop_camera_pipeline();
    EXPECT_EQ(get_camera_status(), kMcStatusIdle);

    const std::regex resetLine(
        R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} -- \[DBG\] -- cameracapture:\d+\tcameracapture:\d+\t)"
        R"(MCC reset camera ret=0,w=0,h=0,fps=0,mbft=0\n)");
    int matched = 0;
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
    config_camera(1, 5); // errors only
    config_camera(15, 0);
    config_camera(12, 0); // scaling with no target size cannot start
    EXPECT_FALSE(start_camera_pipeline());
    EXPECT_EQ(get_config(2), 1);
    EXPECT_EQ(log.count("[ERR] -- cameracapture:"), 1);
    EXPECT_EQ(log.count("\tPL_Scale init error"), 1);
    EXPECT_EQ(log.count("[DBG]"), 0);
    stop_camera_pipeline(); // nothing to stop

    config_camera(12, 480);
    ASSERT_TRUE(start_camera_pipeline());
    EXPECT_EQ(get_config(2), 0);
}
