// CamSentry as the GUI runs it: a real process on a private frame channel, fed by the file
// camera, read through the frame channel's exports.

#include "FramePost.h"
#include "ServiceChild.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace camsentry {
namespace {

using namespace std::chrono_literals;

// One private channel and runtime directory for the whole run: the frame channel library
// picks its names at the first call.
class PrivateChannel : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_directory = std::make_unique<TempDirectory>();
        usePrivateChannel(m_directory->path());
    }
    void TearDown() override
    {
        // The channel library would remove its objects at unload, but by then its lock file
        // has gone with the directory: take the names away now (our mapping stays valid).
        removeSharedObjects(std::getenv("TAVRIN_FRAMEPOST_NAME"));
        m_directory.reset();
    }
    static std::string runtime() { return std::getenv("XDG_RUNTIME_DIR"); }

private:
    std::unique_ptr<TempDirectory> m_directory;
};

const auto* const g_channel = ::testing::AddGlobalTestEnvironment(new PrivateChannel);

std::string eventName()
{
    return "TaCameraLumoEvent1-" + std::to_string(::geteuid()) + std::getenv("TAVRIN_FRAMEPOST_NAME");
}

// A folder of camera pictures, 1280 x 720 unless said otherwise.
std::string writeImages(const std::string& directory, const cv::Scalar& colour, int count)
{
    const std::string images = directory + "/images";
    ::mkdir(images.c_str(), 0700);
    for (int i = 0; i < count; ++i) {
        const cv::Mat image(720, 1280, CV_8UC3, colour + cv::Scalar(0, 0, i));
        cv::imwrite(images + "/frame" + std::to_string(i) + ".png", image);
    }
    return images;
}

TEST(CamSentryProcessTest, FillsTheChannelWithCameraFramesAndStopsCleanlyOnSigterm)
{
    TempDirectory dir;
    // Blue 30, green 90, red 200 in the image library's order.
    const std::string images = writeImages(dir.path(), cv::Scalar(30, 90, 200), 3);

    ServiceChild service({"-debug", "-pipe", "e2e"}, {{"TAVRIN_CAMERA", "file:" + images}},
                         dir.path() + "/output.txt");
    ASSERT_TRUE(service.started());

    ASSERT_TRUE(waitUntil([] { return TacamGetProcReady(); })) << service.output();
    EXPECT_TRUE(sharedObjectExists(eventName()));
    // The first call may only open the event; a caller retries.
    ASSERT_TRUE(waitUntil([] { return TacamStartCamera(); }));

    std::vector<uint8_t> frame(framepost::kFrameBufferSize);
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    ASSERT_TRUE(waitUntil([&] { return TacamGetImage(frame.data(), &length, &width, &height, &timestamp); }))
        << service.output();
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(length, 1280u * 720u * 3u);
    EXPECT_GT(timestamp, 1600000000) << "stamped by the channel with calendar seconds";
    // The service configures red, green, blue byte order.
    EXPECT_NEAR(frame[0], 200, 3);
    EXPECT_NEAR(frame[1], 90, 3);
    EXPECT_NEAR(frame[2], 30, 3);

    const std::string socket = PrivateChannel::runtime() + "/e2e";
    std::string expected = "Hello! [abc]";
    expected.resize(180, '\0');
    EXPECT_EQ(greet(socket, "abc"), expected);

    // Stopped while capturing, as the GUI does when it ends the camera session.
    service.signal(SIGTERM);
    const std::optional<int> exitCode = service.waitExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << service.output();
    EXPECT_EQ(*exitCode, 0);
    const std::string output = service.output();
    EXPECT_NE(output.find("Debugging TaFrameServerLumoService.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Stopping TaFrameServerLumoService.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("get_config(CCC_ERROR)=0\n"), std::string::npos) << output;
    struct stat st {};
    EXPECT_NE(::lstat(socket.c_str(), &st), 0) << "socket left behind";
    EXPECT_FALSE(sharedObjectExists(eventName())) << "event left behind";
}

TEST(CamSentryProcessTest, EndsByItselfWithCodeZeroWhenTheGuiGoesQuiet)
{
    TempDirectory dir;
    const std::string images = writeImages(dir.path(), cv::Scalar(100, 100, 100), 1);

    ServiceChild service({"-debug", "-pipe", "quiet"}, {{"TAVRIN_CAMERA", "file:" + images}},
                         dir.path() + "/output.txt");
    ASSERT_TRUE(waitUntil([] { return TacamGetProcReady(); })) << service.output();
    // Taken before each call, so a slow machine can only make the quiet time look longer.
    auto lastCall = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] {
        lastCall = std::chrono::steady_clock::now();
        return TacamStartCamera();
    }));
    // From here on the GUI says nothing.

    const std::optional<int> exitCode = service.waitExit(60s);
    const auto quiet = std::chrono::steady_clock::now() - lastCall;
    ASSERT_TRUE(exitCode.has_value()) << service.output();
    EXPECT_EQ(*exitCode, 0);
    // More than 8 whole seconds: at least 8 s after the last call, checked once a second.
    EXPECT_GE(quiet, 7500ms);
    struct stat st {};
    EXPECT_NE(::lstat((PrivateChannel::runtime() + "/quiet").c_str(), &st), 0) << "socket left behind";
    EXPECT_FALSE(sharedObjectExists(eventName())) << "event left behind";
}

TEST(CamSentryProcessTest, CleansUpAfterAKilledPredecessor)
{
    TempDirectory dir;
    const std::string images = writeImages(dir.path(), cv::Scalar(100, 100, 100), 1);
    const std::string socket = PrivateChannel::runtime() + "/again";
    std::string expected = "Hello! [abc]";
    expected.resize(180, '\0');
    auto serve = [&](const std::string& output) {
        return std::make_unique<ServiceChild>(
            std::vector<std::string>{"-debug", "-pipe", "again"},
            std::map<std::string, std::string>{{"TAVRIN_CAMERA", "file:" + images}}, dir.file(output));
    };

    auto killed = serve("killed.txt");
    ASSERT_TRUE(waitUntil([&] {
        return sharedObjectExists(eventName()) && greet(socket, "abc") == expected;
    })) << killed->output();
    killed->signal(SIGKILL);
    ASSERT_EQ(killed->waitExit(30s), 128 + SIGKILL);
    struct stat st {};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0) << "nothing to clean up";
    ASSERT_TRUE(sharedObjectExists(eventName())) << "nothing to clean up";

    auto next = serve("next.txt");
    ASSERT_TRUE(waitUntil([&] { return greet(socket, "abc") == expected; })) << next->output();
    next->signal(SIGTERM);
    ASSERT_EQ(next->waitExit(30s), 0) << next->output();
    EXPECT_NE(::lstat(socket.c_str(), &st), 0) << "socket left behind";
    EXPECT_FALSE(sharedObjectExists(eventName())) << "event left behind";
}

TEST(CamSentryProcessTest, EndsWithTheProcessThatStartedIt)
{
    // Orphans come to us, so the service can be reaped after its parent has gone.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempDirectory dir;
    const std::string pidFile = dir.path() + "/service.pid";
    // A parent that starts the service, tells its pid and lives until its input closes.
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const std::string script = "\"$0\" -debug -pipe orphan & echo $! > \"$1\"; read line; exit 0";
    ServiceChild parent({"-c", script, ServiceChild::camSentryPath(), pidFile}, {},
                        dir.path() + "/output.txt", "/bin/sh", input[0]);
    ::close(input[0]);
    ASSERT_TRUE(parent.started());
    ASSERT_TRUE(waitUntil([] { return TacamGetProcReady(); }));
    pid_t service = 0;
    ASSERT_TRUE(waitUntil([&] {
        std::ifstream in(pidFile);
        return static_cast<bool>(in >> service);
    }));

    ::close(input[1]);
    EXPECT_EQ(parent.waitExit(30s), 0);
    // The GUI side stays lively, so only the parent's end can stop the service.
    std::optional<int> code;
    ASSERT_TRUE(waitUntil([&] {
        TacamGetProcReady();
        code = waitForExit(service, 0ms);
        return code.has_value();
    })) << parent.output();
    EXPECT_EQ(*code, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace
} // namespace camsentry
