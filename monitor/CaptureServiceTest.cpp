// The capture thread against the real camera service and frame channel, with the demo clip as
// the camera. Real processes and real time, every wait bounded.

#include "CaptureServiceFixture.h"
#include "ChildProcess.h"
#include "FramePost.h"
#include "FramePreparer.h"
#include "ImageCapturer.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace monitor::test {
namespace {

using namespace std::chrono_literals;
using platform::test::waitUntil;

// One for the whole run: the frame channel library picks its names at the first call.
class PrivateChannel : public ::testing::Environment {
public:
    void SetUp() override { channel = std::make_unique<PrivateCaptureChannel>(); }
    void TearDown() override { channel.reset(); }
    static inline std::unique_ptr<PrivateCaptureChannel> channel;
};

const auto* const g_channel = ::testing::AddGlobalTestEnvironment(new PrivateChannel);

bool sharedObjectExists(const std::string& name)
{
    return access(("/dev/shm" + name).c_str(), F_OK) == 0;
}

// Sockets the services left in the runtime directory.
std::vector<std::string> socketsLeft()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(PrivateChannel::channel->runtime(), ec))
        if (entry.is_socket(ec))
            names.push_back(entry.path().filename().string());
    return names;
}

// Real time and pacing, but calendar seconds that never move: no watchdog can fire, so only
// noticing the service's end can restart it.
class FrozenWatchdogTime : public CaptureTime {
public:
    int64_t wallSeconds() override { return 1'700'000'000; }
    int64_t nowMs() override { return m_real->nowMs(); }
    void sleepMs(int ms) override { m_real->sleepMs(ms); }

private:
    std::unique_ptr<CaptureTime> m_real = CaptureTime::system();
};

class CaptureServiceTest : public ::testing::Test {
protected:
    void start(
        const std::string& camera, std::unique_ptr<CaptureTime> time = CaptureTime::system(),
        ImageCapturer::Analyzer analyze = [](const cv::Mat&, FrameResult& r) { r.selectedHead = 0; })
    {
        m_camera = std::make_unique<platform::test::ScopedEnv>("TAVRIN_CAMERA", camera);
        // The region outlives each test's service in this process: start from what a fresh one shows.
        TacamSetProcReady(0);
        TacamSetBackendStatus(-1);
        ImageCapturer::Parts parts = ImageCapturer::defaultParts();
        parts.time = std::move(time);
        parts.serviceProgram = LUMO_APP_DIR "/CamSentry";
        parts.shutterPicture = LUMO_APP_DIR "/shelterOff.png";
        parts.analyze = std::move(analyze);
        context.captureStopRequested = false;
        capturer = std::make_unique<ImageCapturer>(context, queue, std::move(parts));
        QObject::connect(capturer.get(), &ImageCapturer::sigImageCaptured, [this] { ++captured; });
        QObject::connect(capturer.get(), &ImageCapturer::sigCameraOpened, [this] { ++opened; });
        QObject::connect(capturer.get(), &ImageCapturer::sigCameraOpenFailed, [this] { ++openFailed; });
        capturer->start();
    }

    void TearDown() override
    {
        if (capturer) {
            context.captureStopRequested = true;
            EXPECT_TRUE(capturer->wait(30000)) << "the capture thread did not end";
            capturer.reset();
        }
        EXPECT_TRUE(waitUntil([] { return serviceChildren(getpid()).empty(); }))
            << "a camera service was left behind";
        // Asked to stop, the service takes its event and socket with it.
        EXPECT_FALSE(sharedObjectExists(PrivateChannel::channel->eventName())) << "event left behind";
        EXPECT_EQ(socketsLeft(), std::vector<std::string>{}) << "socket left behind";
    }

    AnalysisContext context;
    ResultQueue queue;
    std::unique_ptr<platform::test::ScopedEnv> m_camera;
    std::unique_ptr<ImageCapturer> capturer;
    std::atomic<int> captured{0};
    std::atomic<int> opened{0};
    std::atomic<int> openFailed{0};
};

const std::string kDemoClip = "file:" LUMO_APP_DIR "/samples/demo-clip.avi";

TEST_F(CaptureServiceTest, FramesTravelFromTheCameraToTheQueue)
{
    start(kDemoClip);
    // The clip opens with the user sitting well: analysed frames come.
    std::vector<FrameResult> analysed;
    ASSERT_TRUE(waitUntil([&] {
        FrameResult r;
        while (queue.tryPop(r))
            if (r.status == frame_status::kAnalysed)
                analysed.push_back(r);
        return !analysed.empty();
    })) << "no analysed frame arrived";
    EXPECT_EQ(analysed.front().selectedHead, 0);
    // The service reports the camera open on its next control pass, maybe after the first frame.
    EXPECT_TRUE(waitUntil([this] { return opened >= 1; })) << "the camera was not reported open";
    EXPECT_TRUE(context.cameraOpen);
    EXPECT_EQ(openFailed, 0);
    EXPECT_EQ(serviceChildren(getpid()).size(), 1u);
}

// Mean of the absolute differences of two pictures of one size, over every sample.
double meanDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar sums = cv::sum(difference);
    return (sums[0] + sums[1] + sums[2]) / (static_cast<double>(a.total()) * a.channels());
}

TEST_F(CaptureServiceTest, TheAnalysisSeesTheClipAsTheClipIsDecoded)
{
    std::mutex lock;
    cv::Mat seen;
    start(kDemoClip, CaptureTime::system(), [&](const cv::Mat& frame, FrameResult&) {
        std::lock_guard<std::mutex> guard(lock);
        if (seen.empty())
            seen = frame.clone();
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !seen.empty();
    })) << "no frame was analysed";

    // The clip opens with seconds of sitting: the frame handed over is one of them, prepared as
    // the capture thread prepares it. Decoders may round a sample differently; a picture with its
    // red and blue swapped differs by tens of levels.
    cv::VideoCapture clip(LUMO_APP_DIR "/samples/demo-clip.avi");
    ASSERT_TRUE(clip.isOpened());
    FramePreparer preparer(LUMO_APP_DIR "/shelterOff.png");
    double nearest = std::numeric_limits<double>::max();
    cv::Mat decoded;
    for (int i = 0; i < 50 && clip.read(decoded); ++i) {
        const PreparedFrame prepared = preparer.prepare(decoded);
        ASSERT_EQ(prepared.use, PreparedFrame::Use::Analyse);
        ASSERT_EQ(prepared.frame.size(), seen.size());
        nearest = std::min(nearest, meanDifference(prepared.frame, seen));
    }
    EXPECT_LT(nearest, 1.5);
}

TEST_F(CaptureServiceTest, KilledServiceIsRestartedAtOnceAndFramesResume)
{
    start(kDemoClip, std::make_unique<FrozenWatchdogTime>());
    ASSERT_TRUE(waitUntil([this] { return captured >= 2; }));
    const std::vector<pid_t> before = serviceChildren(getpid());
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(kill(before[0], SIGKILL), 0);

    // The watchdog cannot fire here: frames come back only because the end was noticed.
    const int seen = captured;
    ASSERT_TRUE(waitUntil([&] { return captured >= seen + 2; }, 30s)) << "frames did not resume";
    const std::vector<pid_t> after = serviceChildren(getpid());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
}

TEST_F(CaptureServiceTest, CameraThatNeverOpensFailsOnceAcrossRestarts)
{
    start("/dev/lumo-no-such-camera");
    ASSERT_TRUE(waitUntil([this] { return openFailed >= 1; })) << "no failure reported";
    // Two restarts: the second pass has run past its open check by then.
    std::set<pid_t> services;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (pid_t pid : serviceChildren(getpid()))
                services.insert(pid);
            return services.size() >= 3;
        },
        60s, 100ms))
        << "the service was not restarted twice";
    EXPECT_EQ(openFailed, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(captured, 0);
}

bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(CaptureService, ServiceDiesWithItsParent)
{
    // A stand-in GUI starts the service and is killed; the service must not outlive it.
    const pid_t gui = fork();
    ASSERT_GE(gui, 0);
    if (gui == 0) {
        platform::PosixChildProcess service;
        service.start({LUMO_APP_DIR "/CamSentry", "-debug"});
        pause();
        _exit(0);
    }
    ASSERT_TRUE(waitUntil([&] { return serviceChildren(gui).size() == 1; }));
    const pid_t service = serviceChildren(gui)[0];
    kill(gui, SIGKILL);
    waitpid(gui, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return !alive(service); })) << "the service outlived its parent";
}

} // namespace
} // namespace monitor::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
