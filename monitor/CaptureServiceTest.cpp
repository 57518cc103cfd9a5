// The capture thread against the real camera service and frame channel, with the demo clip as
// the camera. Real processes and real time, every wait bounded.

#include "ChildProcess.h"
#include "FramePost.h"
#include "ImageCapturer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace monitor;

namespace {

using namespace std::chrono_literals;

// Camera service processes whose parent is `parent`.
std::vector<pid_t> serviceChildren(pid_t parent)
{
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(CamSentry)") == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            state != 'Z')
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

class CaptureServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Private channel and runtime directory, so parallel runs and a real session stay apart.
        static char runtimeDir[] = "/tmp/lumo-capture-XXXXXX";
        ASSERT_NE(mkdtemp(runtimeDir), nullptr);
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        setenv("TAVRIN_FRAMEPOST_NAME", ("capture-test-" + std::to_string(getpid())).c_str(), 1);
    }

    void start(const std::string& camera)
    {
        setenv("TAVRIN_CAMERA", camera.c_str(), 1);
        // The region outlives each test's service in this process: start from what a fresh one shows.
        TacamSetProcReady(0);
        TacamSetBackendStatus(-1);
        ImageCapturer::Parts parts = ImageCapturer::defaultParts();
        parts.serviceProgram = LUMO_APP_DIR "/CamSentry";
        parts.shutterPicture = LUMO_APP_DIR "/shelterOff.png";
        parts.analyze = [](const cv::Mat&, FrameResult& r) { r.selectedHead = 0; };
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
            EXPECT_TRUE(capturer->wait(5000)); // the pass winds down within its 2 s of grace
            capturer.reset();
        }
        EXPECT_TRUE(waitUntil([] { return serviceChildren(getpid()).empty(); }, 3s))
            << "a camera service was left behind";
    }

    AnalysisContext context;
    ResultQueue queue;
    std::unique_ptr<ImageCapturer> capturer;
    std::atomic<int> captured{0};
    std::atomic<int> opened{0};
    std::atomic<int> openFailed{0};
};

const std::string kDemoClip = "file:" LUMO_APP_DIR "/samples/demo-clip.avi";

TEST_F(CaptureServiceTest, FramesTravelFromTheCameraToTheQueue)
{
    start(kDemoClip);
    ASSERT_TRUE(waitUntil([this] { return captured >= 3; }, 20s)) << "no frames arrived";
    EXPECT_GE(opened, 1);
    EXPECT_TRUE(context.cameraOpen);
    EXPECT_EQ(openFailed, 0);
    FrameResult r;
    ASSERT_TRUE(queue.tryPop(r));
    if (r.status == 0) {
        EXPECT_EQ(r.selectedHead, 0);
    }
    EXPECT_EQ(serviceChildren(getpid()).size(), 1u);
}

TEST_F(CaptureServiceTest, KilledServiceIsRestartedAndFramesResume)
{
    start(kDemoClip);
    ASSERT_TRUE(waitUntil([this] { return captured >= 2; }, 20s));
    const std::vector<pid_t> before = serviceChildren(getpid());
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(kill(before[0], SIGKILL), 0);

    // 7 s without frames, the pass ends, a new service starts and frames come again.
    const int seen = captured;
    ASSERT_TRUE(waitUntil([&] { return captured >= seen + 2; }, 30s)) << "frames did not resume";
    const std::vector<pid_t> after = serviceChildren(getpid());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
}

TEST_F(CaptureServiceTest, CameraThatNeverOpensFailsOnceAcrossRestarts)
{
    start("/dev/lumo-no-such-camera");
    ASSERT_TRUE(waitUntil([this] { return openFailed >= 1; }, 15s)) << "no failure reported";
    pid_t first = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto pids = serviceChildren(getpid());
            if (pids.size() == 1 && first == 0)
                first = pids[0];
            return pids.size() == 1 && pids[0] != first;
        },
        20s))
        << "the service was not restarted";
    std::this_thread::sleep_for(2s);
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
        ChildProcess service;
        service.start(LUMO_APP_DIR "/CamSentry", {"-debug"});
        pause();
        _exit(0);
    }
    ASSERT_TRUE(waitUntil([&] { return serviceChildren(gui).size() == 1; }, 5s));
    const pid_t service = serviceChildren(gui)[0];
    kill(gui, SIGKILL);
    waitpid(gui, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return !alive(service); }, 15s)) << "the service outlived its parent";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
