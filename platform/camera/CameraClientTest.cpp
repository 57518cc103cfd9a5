#include "FileCamera.h"
#include "MediaCaptureClient.h"
#include "RecordedV4l2Device.h"
#include "TestSupport.h"
#include "V4l2Camera.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace platform;
using platform::test::ScopedEnv;
using platform::test::TempDir;
using platform::test::waitUntil;
namespace fs = std::filesystem;

namespace {

struct Pushed {
    int width, height;
    uint32_t pixelFormat;
    size_t length;
    std::vector<uint8_t> firstPixel;
};

// Collects what a camera pushes, with a bounded wait.
class FrameLog {
public:
    CameraFeed::FrameSink sink()
    {
        return [this](int w, int h, uint32_t pixelFormat, const void* pixels, size_t length) {
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            std::lock_guard<std::mutex> guard(m_lock);
            m_frames.push_back({w, h, pixelFormat, length, std::vector<uint8_t>(bytes, bytes + 4)});
        };
    }
    bool waitFor(size_t count)
    {
        return waitUntil([&] { return frames().size() >= count; });
    }
    std::vector<Pushed> frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::vector<Pushed> m_frames;
};

// A scratch folder as a path.
struct ScratchDir {
    TempDir dir{"camera-test"};
    fs::path path{dir.path()};
};

const char* const kLaptopCamera = R"(	[0]: 'MJPG' (Motion-JPEG, compressed)
		Size: Discrete 1280x720
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 1920x1080
			Interval: Discrete 0.033s (30.000 fps)
	[1]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 1280x720
			Interval: Discrete 0.100s (10.000 fps)
)";
const char* const kInfrared = R"(	[0]: 'GREY' (8-bit Greyscale)
		Size: Discrete 640x360
			Interval: Discrete 0.033s (30.000 fps)
)";

std::vector<uint8_t> jpegFrame(const V4l2Format& format)
{
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", cv::Mat(format.height, format.width, CV_8UC3, cv::Scalar(200, 100, 50)), jpeg);
    return jpeg;
}

std::vector<uint8_t> yuyvFrame(const V4l2Format& format)
{
    return std::vector<uint8_t>(size_t(format.width) * format.height * 2, 128);
}

int skipInfrared(void*, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::string(names[i]).find("IR") == std::string::npos)
            return i;
    }
    return 0;
}

RecordedNode node(const std::string& path, const std::string& card, const char* listing,
                  std::function<std::vector<uint8_t>(const V4l2Format&)> frame)
{
    RecordedNode n;
    n.path = path;
    n.card = card;
    n.formatListing = listing;
    n.frame = std::move(frame);
    return n;
}

} // namespace

TEST(FileCamera, ReplaysAFolderInNameOrderAndLoops)
{
    ScratchDir dir;
    const cv::Scalar colours[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int i = 0; i < 3; ++i)
        cv::imwrite((dir.path / ("frame" + std::to_string(i) + ".png")).string(),
                    cv::Mat(24, 32, CV_8UC3, colours[i]));
    std::ofstream(dir.path / "notes.txt") << "not an image";
    FrameLog log;
    FileCamera camera(dir.path.string(), 200);
    ASSERT_TRUE(camera.start(log.sink()));
    EXPECT_EQ(camera.status(), kMcStatusOpen);
    ASSERT_TRUE(log.waitFor(5));
    camera.stop();
    const std::vector<Pushed> frames = log.frames();
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i].pixelFormat, kFourccAbgr32);
        EXPECT_EQ(frames[i].width, 32);
        EXPECT_EQ(frames[i].length, 32u * 24u * 4u);
        const int c = static_cast<int>(i % 3);
        EXPECT_EQ(frames[i].firstPixel,
                  (std::vector<uint8_t>{uint8_t(3 * c + 1), uint8_t(3 * c + 2), uint8_t(3 * c + 3), 255}));
    }
}

TEST(FileCamera, VideoPlaysAtItsOwnRateAndImagesAtThirty)
{
    ScratchDir dir;
    const std::string video = (dir.path / "clip.avi").string();
    {
        cv::VideoWriter writer(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 12, cv::Size(32, 24));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(80 * i, 80 * i, 80 * i)));
    }
    FrameLog videoLog;
    FileCamera fromVideo(video);
    ASSERT_TRUE(fromVideo.start(videoLog.sink()));
    EXPECT_DOUBLE_EQ(fromVideo.framesPerSecond(), 12);
    ASSERT_TRUE(videoLog.waitFor(4)); // past the end it starts over
    fromVideo.stop();

    const std::string image = (dir.path / "still.jpg").string();
    cv::imwrite(image, cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 1, 1)));
    FrameLog imageLog;
    FileCamera fromImage(image);
    ASSERT_TRUE(fromImage.start(imageLog.sink()));
    EXPECT_DOUBLE_EQ(fromImage.framesPerSecond(), 30);
    fromImage.stop();

    for (const std::string& bad : {(dir.path / "missing.png").string(), (dir.path / "empty").string()}) {
        fs::create_directories(dir.path / "empty");
        FileCamera camera(bad);
        EXPECT_FALSE(camera.start(imageLog.sink())) << bad;
        EXPECT_EQ(camera.status(), kMcStatusNoCamera);
    }
}

namespace {

uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    return bigEndian(static_cast<uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed PNG whose header declares 65535 x 65535 pixels: more than OpenCV will decode.
void writeHugeHeaderPng(const fs::path& path)
{
    const std::string header = bigEndian(65535) + bigEndian(65535) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string emptyStream("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) +
                                                 pngChunk("IDAT", emptyStream) + pngChunk("IEND", "");
}

// Puts a FIFO where the picture was.
void replaceWithFifo(const fs::path& path)
{
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// A reader stuck opening the FIFO gets an empty file, so a camera that hangs there can stop.
void releaseFifoReader(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Log lines of a camera, from any thread.
struct LogLines {
    CameraFeed::LogSink sink()
    {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(text);
        };
    }
    int count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

} // namespace

TEST(FileCamera, SkipsAHostileFileInAFolderAndPlaysTheOthers)
{
    struct Case {
        const char* name;
        bool fifoDuringPlay; // else b.png has a huge header from the start
    };
    for (const Case& c : {Case{"huge header", false}, Case{"FIFO in place of a picture", true}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path bad = dir.path / "b.png";
        cv::imwrite((dir.path / "a.png").string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)));
        if (c.fifoDuringPlay)
            cv::imwrite(bad.string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(4, 5, 6)));
        else
            writeHugeHeaderPng(bad);
        LogLines log;
        std::atomic<int> frames{0};
        FileCamera camera(dir.path.string(), 200, log.sink());
        // The first frame is a.png; b.png is read next.
        ASSERT_TRUE(camera.start([&](int, int, uint32_t, const void*, size_t) {
            if (++frames == 1 && c.fifoDuringPlay)
                replaceWithFifo(bad);
        }));
        const bool playsOn = waitUntil([&] { return frames >= 5; });
        if (!playsOn)
            releaseFifoReader(bad);
        EXPECT_TRUE(playsOn) << "the camera stalled on " << bad;
        EXPECT_EQ(camera.status(), kMcStatusOpen);
        camera.stop();
        EXPECT_EQ(log.count("skipping " + bad.string()), 1);
    }
}

TEST(FileCamera, AHostileSinglePictureFailsTheCamera)
{
    ScratchDir dir;
    const fs::path huge = dir.path / "huge.png";
    writeHugeHeaderPng(huge);
    FileCamera hugeCamera(huge.string());
    EXPECT_FALSE(hugeCamera.start([](int, int, uint32_t, const void*, size_t) {}));
    EXPECT_EQ(hugeCamera.status(), kMcStatusNoCamera);

    const fs::path fifo = dir.path / "fifo.png";
    replaceWithFifo(fifo);
    FileCamera fifoCamera(fifo.string());
    EXPECT_FALSE(fifoCamera.start([](int, int, uint32_t, const void*, size_t) {}));
    EXPECT_EQ(fifoCamera.status(), kMcStatusNoCamera);

    // A picture that turns into a FIFO while it plays: the camera is lost, not stuck.
    const fs::path still = dir.path / "still.png";
    cv::imwrite(still.string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)));
    std::atomic<int> frames{0};
    FileCamera camera(still.string(), 200);
    ASSERT_TRUE(camera.start([&](int, int, uint32_t, const void*, size_t) {
        if (++frames == 1)
            replaceWithFifo(still);
    }));
    const bool lost = waitUntil([&] { return camera.status() == kMcStatusLost; });
    if (!lost)
        releaseFifoReader(still);
    EXPECT_TRUE(lost) << "the camera stalled on " << still;
    camera.stop();
    EXPECT_EQ(frames, 1);
}

TEST(V4l2Camera, ChoosesTheNodeAndFormatAndDecodesMjpeg)
{
    RecordedNode metadata = node("/dev/video1", "Integrated Camera", "", nullptr);
    metadata.capture = false;
    RecordedV4l2Backend backend({node("/dev/video0", "Integrated IR Camera", kInfrared, yuyvFrame), metadata,
                                 node("/dev/video2", "Integrated Camera", kLaptopCamera, jpegFrame)});
    std::vector<std::string> logLines;
    V4l2Camera camera(backend, "", CameraSelectors{skipInfrared, nullptr, nullptr},
                      [&](const std::string& text) { logLines.push_back(text); });
    FrameLog log;
    ASSERT_TRUE(camera.start(log.sink()));
    EXPECT_EQ(camera.status(), kMcStatusOpen);
    ASSERT_TRUE(log.waitFor(2));
    camera.stop();
    EXPECT_EQ(camera.openedPath(), "/dev/video2");
    const V4l2Format chosen = backend.chosenFormat("/dev/video2");
    EXPECT_EQ(chosen.pixelFormat, kFourccMjpeg);
    EXPECT_EQ(chosen.width, 1280);
    const Pushed frame = log.frames().front();
    EXPECT_EQ(frame.pixelFormat, kFourccAbgr32);
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.height, 720);
    EXPECT_EQ(frame.length, 1280u * 720u * 4u);
    EXPECT_NEAR(frame.firstPixel[0], 200, 4);
    EXPECT_NEAR(frame.firstPixel[2], 50, 4);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("/dev/video2 (Integrated Camera) streams MJPG 1280x720 30fps"),
              std::string::npos);
}

TEST(V4l2Camera, YuyvPassesThroughAndALostDeviceShowsInTheStatus)
{
    RecordedNode yuyvOnly = node("/dev/video0", "USB Camera", R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
)",
                                 yuyvFrame);
    yuyvOnly.failAfterFrames = 2;
    RecordedV4l2Backend backend({yuyvOnly});
    V4l2Camera camera(backend, "/dev/video0", {}, {});
    FrameLog log;
    ASSERT_TRUE(camera.start(log.sink()));
    EXPECT_TRUE(waitUntil([&] { return camera.status() == kMcStatusLost; }));
    camera.stop();
    ASSERT_EQ(log.frames().size(), 2u);
    EXPECT_EQ(log.frames()[0].pixelFormat, kFourccYuyv);
    EXPECT_EQ(log.frames()[0].length, 640u * 480u * 2u);
}

TEST(V4l2Camera, FailuresShowInTheStatus)
{
    RecordedV4l2Backend none({});
    V4l2Camera noCamera(none, "", {}, {});
    FrameLog log;
    EXPECT_FALSE(noCamera.start(log.sink()));
    EXPECT_EQ(noCamera.status(), kMcStatusNoCamera);

    RecordedNode busy = node("/dev/video0", "Cam", kLaptopCamera, yuyvFrame);
    busy.refuseStreaming = true;
    RecordedV4l2Backend busyBackend({busy, node("/dev/video3", "IR", kInfrared, yuyvFrame)});
    V4l2Camera busyCamera(busyBackend, "", {}, {});
    EXPECT_FALSE(busyCamera.start(log.sink()));
    EXPECT_EQ(busyCamera.status(), kMcStatusOpenFailed);
    V4l2Camera greyOnly(busyBackend, "/dev/video3", {}, {});
    EXPECT_FALSE(greyOnly.start(log.sink()));
    EXPECT_EQ(greyOnly.status(), kMcStatusOpenFailed);
    V4l2Camera missing(busyBackend, "/dev/video7", {}, {});
    EXPECT_FALSE(missing.start(log.sink()));
    EXPECT_EQ(missing.status(), kMcStatusOpenFailed);
}

TEST(V4l2Camera, SelectorsSeeNamesAndClientFormatChoice)
{
    static std::vector<std::string> seen;
    seen.clear();
    auto record = [](void*, const char* const* names, int count) {
        seen.assign(names, names + count);
        return count + 5; // out of range: the first
    };
    EXPECT_EQ(askSelector(record, {"Front", "摄像头"}), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Front", "摄像头"}));
    EXPECT_EQ(askSelector([](void*, const char* const*, int) { return -1; }, {"a"}), -1);
    EXPECT_EQ(askSelector(nullptr, {"a"}), 0);

    struct Case {
        std::vector<V4l2Format> formats;
        int expected;
    };
    const V4l2Format mjpeg720{kFourccMjpeg, 1280, 720, 30}, yuyv720slow{kFourccYuyv, 1280, 720, 10},
        yuyv480{kFourccYuyv, 640, 480, 30}, mjpeg480{kFourccMjpeg, 640, 480, 30},
        mjpeg1080{kFourccMjpeg, 1920, 1080, 30}, grey{fourcc('G', 'R', 'E', 'Y'), 1280, 720, 30};
    for (const Case& c : {Case{{yuyv720slow, mjpeg720, yuyv480}, 1}, Case{{mjpeg480, yuyv480}, 1},
                          Case{{mjpeg1080, mjpeg480}, 1}, Case{{grey}, -1}, Case{{mjpeg1080}, 0}})
        EXPECT_EQ(chooseClientFormat(c.formats), c.expected);
}

namespace {
std::atomic<int> g_clientFrames{0};
void countClientFrame(void* state, int, int, uint32_t pixelFormat, const void*, size_t)
{
    if (state == &g_clientFrames && pixelFormat == kFourccAbgr32)
        ++g_clientFrames;
}
} // namespace

TEST(MediaCaptureClientCalls, EnvironmentPicksTheCameraAndFinitStopsFrames)
{
    ScratchDir dir;
    cv::imwrite((dir.path / "a.png").string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)));
    auto camera = std::make_unique<ScopedEnv>(kCameraChoiceVariable,
                                              std::string(kFileCameraPrefix) + dir.path.string());
    EXPECT_EQ(GetMCStatus(), kMcStatusIdle);
    EXPECT_EQ(InitScenario(2, &g_clientFrames, countClientFrame, 0), 1);
    EXPECT_EQ(GetMCStatus(), kMcStatusOpen);
    EXPECT_TRUE(waitUntil([] { return g_clientFrames >= 2; }));
    FinitScenario();
    const int seen = g_clientFrames;
    EXPECT_GE(seen, 2);
    EXPECT_EQ(g_clientFrames, seen); // FinitScenario joined the camera's thread
    EXPECT_EQ(GetMCStatus(), kMcStatusIdle);

    // A device path goes to that node.
    RecordedV4l2Backend backend({node("/dev/video4", "USB Camera", kLaptopCamera, yuyvFrame)});
    setV4l2Backend(&backend);
    SetSelectFrameFormatModel([](void*, const char* const*, int) { return 2; }); // YUYV 640x480
    camera.reset(); // restores the old value before the next one is set
    camera = std::make_unique<ScopedEnv>(kCameraChoiceVariable, "/dev/video4");
    EXPECT_EQ(InitScenario(2, nullptr, countClientFrame, 0), 1);
    EXPECT_EQ(GetMCStatus(), kMcStatusOpen);
    FinitScenario();
    EXPECT_EQ(backend.chosenFormat("/dev/video4").width, 640);
    camera.reset();
    camera = std::make_unique<ScopedEnv>(kCameraChoiceVariable, "/dev/video5");
    EXPECT_EQ(InitScenario(2, nullptr, countClientFrame, 0), 0);
    EXPECT_EQ(GetMCStatus(), kMcStatusOpenFailed);
    FinitScenario();
    SetSelectFrameFormatModel(nullptr);
    setV4l2Backend(nullptr);
}
