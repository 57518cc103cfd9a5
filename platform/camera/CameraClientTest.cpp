#include "FileCamera.h"
#include "JpegDecoder.h"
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
    // The returned lambda keeps a pointer to this log, so the log must stay alive for as long as a
    // camera may push into it.
    CameraFeed::FrameSink sink()
    {
        return [this](int w, int h, uint32_t pixelFormat, const void* pixels, size_t length) {
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            std::lock_guard<std::mutex> guard(m_lock);
            // Four bytes are copied whatever the format, so a frame must hold at least that many.
            // They are one whole ABGR32 pixel, two YUYV pixels, or one RGB24 pixel plus the first
            // byte of the next.
            m_frames.push_back({w, h, pixelFormat, length, std::vector<uint8_t>(bytes, bytes + 4)});
        };
    }
    bool waitFor(size_t count)
    {
        // frames() takes m_lock itself and std::mutex is not recursive, so this must not be called
        // with the lock held.
        return waitUntil([&] { return frames().size() >= count; });
    }
    // Returns a copy made under the lock, so a test can index it while the camera goes on pushing.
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
    // Members are initialised in declaration order, so dir has to stay above path.
    fs::path path{dir.path()};
};

// Listed in order, the formats are 0: MJPG 1280x720, 1: MJPG 1920x1080, 2: YUYV 640x480 and 3:
// YUYV 1280x720 at only 10 fps. The client-call test selects by this index, so reordering the
// listing changes what it picks.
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

// The flat colour is blue 200, green 100, red 50 in OpenCV's channel order. JPEG is lossy, so
// tests compare decoded values with a small tolerance instead of exactly.
std::vector<uint8_t> jpegFrame(const V4l2Format& format)
{
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", cv::Mat(format.height, format.width, CV_8UC3, cv::Scalar(200, 100, 50)), jpeg);
    return jpeg;
}

std::vector<uint8_t> yuyvFrame(const V4l2Format& format)
{
    // YUYV takes two bytes per pixel, so 640x480 gives 614400 bytes. Widening to size_t first
    // keeps the product out of int arithmetic.
    return std::vector<uint8_t>(size_t(format.width) * format.height * 2, 128);
}

// Returns the first index whose name lacks "IR": the names "Integrated IR Camera" and "Integrated
// Camera" give 1. If every name contains it, the answer falls back to 0.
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

// The frames come in the format the capture library asks for, so it need not convert them again.
TEST(FileCamera, PushesThePixelFormatAskedFor)
{
    ScratchDir dir;
    cv::imwrite((dir.path / "frame.png").string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(10, 20, 30)));
    struct Case {
        uint32_t asked, pushed;
        std::vector<uint8_t> firstBytes;
    };
    const std::vector<Case> cases = {
        {kFourccBgr24, kFourccBgr24, {10, 20, 30, 10}},    {kFourccRgb24, kFourccRgb24, {30, 20, 10, 30}},
        {kFourccAbgr32, kFourccAbgr32, {10, 20, 30, 255}}, {kFourccRgba32, kFourccRgba32, {30, 20, 10, 255}},
        {kFourccYuyv, kFourccAbgr32, {10, 20, 30, 255}}, // no such conversion: the default
    };
    for (const Case& c : cases) {
        FrameLog log;
        FileCamera camera(dir.path.string(), 200, {}, c.asked);
        ASSERT_TRUE(camera.start(log.sink()));
        ASSERT_TRUE(log.waitFor(1));
        camera.stop();
        const Pushed frame = log.frames().front();
        EXPECT_EQ(frame.pixelFormat, c.pushed) << fourccText(c.asked);
        const size_t bytesPerPixel = c.pushed == kFourccBgr24 || c.pushed == kFourccRgb24 ? 3 : 4;
        EXPECT_EQ(frame.length, 32u * 24u * bytesPerPixel) << fourccText(c.asked);
        EXPECT_EQ(frame.firstPixel, c.firstBytes) << fourccText(c.asked);
    }
}

TEST(FileCamera, ReplaysAFolderInNameOrderAndLoops)
{
    ScratchDir dir;
    const cv::Scalar colours[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int i = 0; i < 3; ++i)
        cv::imwrite((dir.path / ("frame" + std::to_string(i) + ".png")).string(),
                    cv::Mat(24, 32, CV_8UC3, colours[i]));
    // A file that is no picture must take no place in the sequence; if it did, the colours checked
    // below would shift.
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
        // Five frames from three pictures prove the wrap-around: frame 3 gives c = 0 and expects
        // 1, 2, 3 again, and frame 4 gives c = 1 and expects 4, 5, 6. The fourth byte is the
        // alpha, which is always 255 here.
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
        // The inner scope destroys the writer, which finishes the AVI on disk before the camera
        // opens it.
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

    // Two ways of having nothing to show: a path that does not exist, and a folder without
    // pictures. Both must fail at start() and report no camera, not a failed open.
    for (const std::string& bad : {(dir.path / "missing.png").string(), (dir.path / "empty").string()}) {
        fs::create_directories(dir.path / "empty");
        FileCamera camera(bad);
        EXPECT_FALSE(camera.start(imageLog.sink())) << bad;
        EXPECT_EQ(camera.status(), kMcStatusNoCamera);
    }
}

namespace {

// Bitwise CRC-32 as PNG uses it, lowest bit first. PNG readers check it, so a wrong sum would get
// the file rejected for its checksum before its size mattered.
uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers most significant byte first, so 65535 becomes the bytes 00 00 ff ff on
// any host.
std::string bigEndian(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    // The length counts only the data, while the checksum covers type and data. An empty IEND
    // chunk is thus 12 bytes: a zero length, four letters and a checksum.
    return bigEndian(static_cast<uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed PNG whose header declares 65535 x 65535 pixels: more than OpenCV will decode.
void writeHugeHeaderPng(const fs::path& path)
{
    // The explicit lengths, 5 here and 8 below, keep the zero bytes; building the string from the
    // literal alone would stop at the first one. The header comes to 4 + 4 + 5 = 13 bytes, the
    // size PNG requires.
    const std::string header = bigEndian(65535) + bigEndian(65535) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string emptyStream("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) +
                                                 pngChunk("IDAT", emptyStream) + pngChunk("IEND", "");
}

// Puts a FIFO where the picture was.
void replaceWithFifo(const fs::path& path)
{
    // mkfifo fails if the name exists, so the picture goes first. Removing a missing file is no
    // error, which lets a test also create a FIFO where nothing was before.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// A reader stuck opening the FIFO gets an empty file, so a camera that hangs there can stop.
void releaseFifoReader(const fs::path& path)
{
    // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading, so this
    // helper cannot hang itself. When a reader is waiting, the open lets it through and the close
    // gives it end of file.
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
    // Counts lines that contain the text, not occurrences, so a line that has it twice still
    // counts once.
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
    // Both cases put the bad file second in name order, so a good frame always precedes it. The
    // huge header is there from the start, while the FIFO appears only after start() has already
    // seen a normal picture under that name.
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
            // The swap happens inside the sink, on the thread that delivers the frame, so it is
            // complete before the camera moves on to b.png.
            if (++frames == 1 && c.fifoDuringPlay)
                replaceWithFifo(bad);
        }));
        const bool playsOn = waitUntil([&] { return frames >= 5; });
        if (!playsOn)
            releaseFifoReader(bad);
        EXPECT_TRUE(playsOn) << "the camera stalled on " << bad;
        EXPECT_EQ(camera.status(), kMcStatusOpen);
        camera.stop();
        // Five frames need several passes over a two-file folder, yet one line is expected: a bad
        // file is reported once, not on each pass.
        EXPECT_EQ(log.count("skipping " + bad.string()), 1);
    }
}

TEST(FileCamera, AHostileSinglePictureFailsTheCamera)
{
    ScratchDir dir;
    const fs::path huge = dir.path / "huge.png";
    writeHugeHeaderPng(huge);
    // With a single picture there is nothing to skip to, so the same bad inputs that a folder
    // survives must make start() fail.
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
    // The first frame came from the real picture. After the swap no further frame may appear, not
    // even a repeat of the old one.
    EXPECT_EQ(frames, 1);
}

TEST(V4l2Camera, ChoosesTheNodeAndFormatAndDecodesMjpeg)
{
    // The metadata node carries the same name as the real camera. Were it offered to the selector,
    // skipInfrared would return 1 and /dev/video1 would be opened, so the openedPath check also
    // proves that nodes without capture are left out.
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
    // ABGR32 lies in memory as blue, green, red, alpha, so index 0 holds the blue 200 and index 2
    // the red 50.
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
    // The device gives two frames and then fails. Both must have been pushed, and the status must
    // turn to lost without the test calling stop().
    yuyvOnly.failAfterFrames = 2;
    RecordedV4l2Backend backend({yuyvOnly});
    V4l2Camera camera(backend, "/dev/video0", {}, {});
    FrameLog log;
    ASSERT_TRUE(camera.start(log.sink()));
    EXPECT_TRUE(waitUntil([&] { return camera.status() == kMcStatusLost; }));
    camera.stop();
    ASSERT_EQ(log.frames().size(), 2u);
    EXPECT_EQ(log.frames()[0].pixelFormat, kFourccYuyv);
    // 614400 bytes, two per pixel, shows that the frame was not converted; ABGR32 would need twice
    // that.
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
    // One backend serves three failures: a node that refuses to stream, a node offering only GREY,
    // and a path that is not listed. Each reports a failed open, whereas the empty backend above
    // reports no camera.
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
    // A lambda can become a plain function pointer only if it captures nothing, so the names go
    // into a static. It is cleared because a static keeps its contents when the test is repeated
    // in one process.
    static std::vector<std::string> seen;
    seen.clear();
    auto record = [](void*, const char* const* names, int count) {
        seen.assign(names, names + count);
        return count + 5; // out of range: the first
    };
    // Two names make the selector answer 7, which is out of range and becomes 0. By contrast, -1
    // is handed back unchanged, and a null selector means the first entry.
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
    // At equal size and rate YUYV beats MJPEG (second case), but 720p MJPEG at 30 fps beats both
    // 720p YUYV at 10 fps and 480p YUYV. A 1080p format loses to 480p and is taken only when
    // alone, and a list with no usable pixel format gives -1.
    for (const Case& c : {Case{{yuyv720slow, mjpeg720, yuyv480}, 1}, Case{{mjpeg480, yuyv480}, 1},
                          Case{{mjpeg1080, mjpeg480}, 1}, Case{{grey}, -1}, Case{{mjpeg1080}, 0}})
        EXPECT_EQ(chooseClientFormat(c.formats), c.expected);
}

TEST(V4l2Camera, StreamsTheLowestRateThatCoversTheWantedOne)
{
    const std::vector<V4l2Format> formats = {
        {kFourccMjpeg, 1280, 720, 30}, {kFourccMjpeg, 1280, 720, 15}, {kFourccMjpeg, 1280, 720, 5},
        {kFourccMjpeg, 640, 480, 1},   {kFourccYuyv, 1280, 720, 2},
    };
    struct Case {
        double wanted;
        int expected;
    };
    // Only entries 0 to 2 share the pixel format and size of entry 0. Wanting 6 skips 5 fps and
    // takes 15; wanting 1 takes 5 fps, not the slower entries 3 and 4, which are other formats.
    // Wanting 60 is beyond all of them and gets the fastest, and 0 keeps entry 0.
    for (const Case& c : {Case{0, 0}, Case{5, 2}, Case{6, 1}, Case{1, 2}, Case{60, 0}})
        EXPECT_EQ(chooseDeviceRate(formats, 0, c.wanted), c.expected) << "wanted " << c.wanted;
}

// A 1280 x 720 picture in four colours (blue, green, red in the image library's order): top left,
// top right, bottom left, bottom right.
std::vector<uint8_t> quadrantJpeg()
{
    cv::Mat picture(720, 1280, CV_8UC3);
    const cv::Scalar colours[] = {{200, 40, 10}, {10, 200, 40}, {40, 10, 200}, {128, 128, 128}};
    // Bit 0 of q selects the column and bit 1 the row, so q = 2 fills the rectangle at (0, 360),
    // the bottom left.
    for (int q = 0; q < 4; ++q)
        picture(cv::Rect((q % 2) * 640, (q / 2) * 360, 640, 360)).setTo(colours[q]);
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    return jpeg;
}

TEST(JpegDecoder, DecodesStraightIntoTheTargetFormatAndScale)
{
    const std::vector<uint8_t> jpeg = quadrantJpeg();
    struct Case {
        JpegTarget target;
        int width, height;
        std::vector<int> order; // where red, green, blue (and alpha) land in a pixel
    };
    // For the first case 3/4 gives 540 rows, while 5/8 would give 450, short of the 480 asked. In
    // the last case a height of 1 would allow a tiny picture, but the width of 1280 forces full
    // size: both minimums must hold.
    const std::vector<Case> cases = {
        {{kFourccRgb24, 0, 480}, 960, 540, {0, 1, 2}},     // 3/4: the least scale at least 480 high
        {{kFourccBgr24, 0, 0}, 1280, 720, {2, 1, 0}},      // nothing asked: full size
        {{kFourccAbgr32, 320, 0}, 320, 180, {2, 1, 0, 3}}, // 1/4
        {{kFourccRgba32, 1280, 1}, 1280, 720, {0, 1, 2, 3}},
    };
    // One decoder serves all cases in turn, so nothing from an earlier format or scale may leak
    // into the next result.
    JpegDecoder decoder;
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(decoder.decode(jpeg.data(), jpeg.size(), c.target, 0, pixels, width, height, error))
            << error;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const size_t bpp = c.order.size();
        ASSERT_EQ(pixels.size(), size_t(width) * height * bpp);
        // Red, green, blue of each quadrant's centre.
        const int expected[4][3] = {{10, 40, 200}, {40, 200, 10}, {200, 10, 40}, {128, 128, 128}};
        for (int q = 0; q < 4; ++q) {
            // Samples the middle of each quadrant, away from the edges where scaling and JPEG
            // blend neighbouring colours. At 960x540, q = 1 gives x = 480 + 240 = 720 and y = 135.
            const int x = (q % 2) * width / 2 + width / 4, y = (q / 2) * height / 2 + height / 4;
            const uint8_t* pixel = pixels.data() + (size_t(y) * width + x) * bpp;
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[c.order[channel]], expected[q][channel], 4) << "quadrant " << q;
            if (bpp == 4) {
                EXPECT_EQ(pixel[c.order[3]], 255);
            }
        }
    }
}

namespace {
// A camera whose frames are all wanted only when `every` says so; counts what it is asked.
struct WantEvery {
    int every;
    std::atomic<int> asked{0};
    std::atomic<int> yes{0};
    bool operator()()
    {
        // With every = 6 the calls numbered 1, 7, 13 and so on are wanted. Comparing with 1 %
        // every instead of 1 keeps every = 1 working: both sides are then 0 and each frame is
        // wanted.
        const bool wanted = ++asked % every == 1 % every;
        yes += wanted;
        return wanted;
    }
};
} // namespace

TEST(V4l2Camera, FramesNotWantedAreNeverDecoded)
{
    std::atomic<int> made{0};
    RecordedV4l2Backend backend({node("/dev/video0", "USB Camera", kLaptopCamera, [&](const V4l2Format& f) {
        ++made;
        return jpegFrame(f);
    })});
    V4l2Camera camera(backend, "/dev/video0", {}, {}, V4l2Decoding{{kFourccRgb24, 0, 0}, 0});
    WantEvery want{6};
    // The atomics make WantEvery impossible to copy, so a lambda refers to it; the counters read
    // below are then the ones the camera used.
    camera.setFrameWanted([&] { return want(); });
    FrameLog log;
    ASSERT_TRUE(camera.start(log.sink()));
    ASSERT_TRUE(log.waitFor(3));
    camera.stop();
    const std::vector<Pushed> frames = log.frames();
    EXPECT_GE(backend.framesDelivered("/dev/video0"), want.asked.load());
    // Three frames need three yeses, and the third comes at call 13.
    EXPECT_GE(want.asked, 13);
    // Each yes must cost exactly one decode and yield one pushed frame; a higher decode count
    // would mean unwanted frames were decoded too.
    EXPECT_EQ(camera.decodedFrames(), uint64_t(want.yes));
    EXPECT_EQ(frames.size(), size_t(want.yes));
    EXPECT_EQ(frames.front().pixelFormat, kFourccRgb24);
    EXPECT_EQ(frames.front().length, 1280u * 720u * 3u);
    EXPECT_NEAR(frames.front().firstPixel[0], 50, 4); // red first
}

TEST(FileCamera, VideoFramesNotWantedAreSteppedOverWithoutDecoding)
{
    ScratchDir dir;
    const std::string video = (dir.path / "clip.avi").string();
    constexpr int kFrames = 10;
    // Both the form the demo clip is written in and the common one.
    for (const int api : {int(cv::CAP_OPENCV_MJPEG), int(cv::CAP_ANY)}) {
        SCOPED_TRACE(api);
        {
            cv::VideoWriter writer(video, api, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 100,
                                   cv::Size(32, 24));
            ASSERT_TRUE(writer.isOpened());
            for (int i = 0; i < kFrames; ++i)
                writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar::all(20 * i)));
        }
        FileCamera camera(video);
        WantEvery want{3};
        camera.setFrameWanted([&] { return want(); });
        FrameLog log;
        ASSERT_TRUE(camera.start(log.sink()));
        ASSERT_TRUE(log.waitFor(5)); // past the end too
        camera.stop();
        const std::vector<Pushed> frames = log.frames();
        EXPECT_EQ(camera.decodedFrames(), frames.size());
        // Wanted are the 1st, 4th, 7th... frame the camera steps to, looping over the clip.
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR(frames[k].firstPixel[0], 20 * int(3 * k % kFrames), 6) << "frame " << k;
    }
}

// A folder replayed at thirty pictures a second for a program that takes one: only the pictures
// handed over are read.
TEST(FileCamera, PicturesNotWantedAreNotRead)
{
    ScratchDir dir;
    for (int i = 0; i < 3; ++i)
        cv::imwrite((dir.path / ("frame" + std::to_string(i) + ".png")).string(),
                    cv::Mat(24, 32, CV_8UC3, cv::Scalar::all(10 * (i + 1))));
    FileCamera camera(dir.path.string(), 200);
    WantEvery want{2};
    camera.setFrameWanted([&] { return want(); });
    FrameLog log;
    ASSERT_TRUE(camera.start(log.sink()));
    ASSERT_TRUE(log.waitFor(4));
    camera.stop();
    const std::vector<Pushed> frames = log.frames();
    EXPECT_EQ(camera.decodedFrames(), frames.size());
    // Every second step of the loop 1, 2, 3, 1, 2, 3...
    const int expected[] = {10, 30, 20, 10};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(frames[k].firstPixel[0], expected[k]) << "frame " << k;
}

namespace {
struct CorruptFrame {
    const char* kind;
    std::vector<uint8_t> bytes;
};

// What a webcam sends on a bad USB link or after a suspend, made from a good frame.
std::vector<CorruptFrame> corruptFrames(const std::vector<uint8_t>& good)
{
    std::vector<uint8_t> torn(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> noise(5000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 131 + 7);
    // A header that promises 60000 x 60000 pixels.
    std::vector<uint8_t> huge = good;
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
            huge[i + 5] = huge[i + 7] = 0xea;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    }
    // Cut off inside its tables, before the picture data.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 300);
    // The picture data ends early with an end marker in the middle.
    std::vector<uint8_t> endedEarly = good;
    endedEarly[good.size() / 2] = 0xff;
    endedEarly[good.size() / 2 + 1] = 0xd9;
    // A run of garbage inside the picture data.
    std::vector<uint8_t> garbled = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 64; ++i)
        garbled[i] = uint8_t(i * 37);
    return {{"torn", torn},
            {"noise", noise},
            {"huge", huge},
            {"empty", {}},
            {"ended early", endedEarly},
            {"garbled", garbled},
            {"cut in the header", headerOnly}};
}
} // namespace

TEST(V4l2Camera, ACorruptFrameIsDroppedWithALineAndTheNextOneTakesItsPlace)
{
    const V4l2Format format{kFourccMjpeg, 1280, 720, 30};
    const std::vector<uint8_t> good = jpegFrame(format);
    for (const auto& [kind, corrupt] : corruptFrames(good)) {
        SCOPED_TRACE(kind);
        std::atomic<int> made{0};
        RecordedV4l2Backend backend({node("/dev/video0", "USB Camera", kLaptopCamera,
                                          [&](const V4l2Format&) { return made++ == 0 ? corrupt : good; })});
        std::mutex lock;
        std::vector<std::string> lines;
        V4l2Camera camera(backend, "/dev/video0", {}, [&](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(text);
        });
        WantEvery want{1000000}; // the first frame only
        camera.setFrameWanted([&] { return want(); });
        FrameLog log;
        ASSERT_TRUE(camera.start(log.sink()));
        ASSERT_TRUE(log.waitFor(1));
        // Asked twice more after the replacement: nothing else got through.
        ASSERT_TRUE(waitUntil([&] { return want.asked >= 3; }));
        camera.stop();
        EXPECT_EQ(camera.status(), kMcStatusIdle);
        ASSERT_EQ(log.frames().size(), 1u);
        EXPECT_EQ(log.frames().front().width, 1280);
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.rfind("dropped a corrupt MJPEG frame from /dev/video0 (",
                                                      0) == 0;
                                }),
                  1);
    }
}

TEST(V4l2Camera, GoodFramesAfterACorruptOneStillDecode)
{
    const V4l2Format format{kFourccMjpeg, 1280, 720, 30};
    const std::vector<uint8_t> good = jpegFrame(format);
    // Bad (B) and good (G) frames, the pattern repeating.
    for (const char* pattern : {"BG", "BBBG", "BGGBG"}) {
        for (const auto& [kind, corrupt] : corruptFrames(good)) {
            SCOPED_TRACE(std::string(kind) + " in " + pattern);
            const std::string sequence = pattern;
            std::atomic<size_t> made{0};
            RecordedV4l2Backend backend(
                {node("/dev/video0", "USB Camera", kLaptopCamera, [&](const V4l2Format&) {
                    const size_t at = made++;
                    const char which = sequence[at % sequence.size()];
                    return which == 'B' ? corrupt : good;
                })});
            V4l2Camera camera(backend, "/dev/video0", {}, {});
            FrameLog log;
            ASSERT_TRUE(camera.start(log.sink()));
            EXPECT_TRUE(log.waitFor(3));
            camera.stop();
        }
    }
}

namespace {
std::atomic<int> g_clientFrames{0};
void countClientFrame(void* state, int, int, uint32_t pixelFormat, const void*, size_t)
{
    // Counts only if the client's state pointer came back unchanged and the frame is ABGR32.
    // Otherwise the counter stays at zero and the wait in the test below runs out.
    if (state == &g_clientFrames && pixelFormat == kFourccAbgr32)
        ++g_clientFrames;
}
} // namespace

TEST(MediaCaptureClientCalls, EnvironmentPicksTheCameraAndFinitStopsFrames)
{
    ScratchDir dir;
    cv::imwrite((dir.path / "a.png").string(), cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)));
    // Held by pointer so that the variable can be restored part way through the test rather than
    // at its end.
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
    // Index 2 of kLaptopCamera is the only 640-wide entry, so the width checked after
    // FinitScenario proves that the selector's answer was used.
    SetSelectFrameFormatModel([](void*, const char* const*, int) { return 2; }); // YUYV 640x480
    camera.reset(); // restores the old value before the next one is set
    camera = std::make_unique<ScopedEnv>(kCameraChoiceVariable, "/dev/video4");
    EXPECT_EQ(InitScenario(2, nullptr, countClientFrame, 0), 1);
    EXPECT_EQ(GetMCStatus(), kMcStatusOpen);
    FinitScenario();
    EXPECT_EQ(backend.chosenFormat("/dev/video4").width, 640);
    camera.reset();
    // The backend has no such node, so InitScenario returns 0 and the status tells of a failed
    // open.
    camera = std::make_unique<ScopedEnv>(kCameraChoiceVariable, "/dev/video5");
    EXPECT_EQ(InitScenario(2, nullptr, countClientFrame, 0), 0);
    EXPECT_EQ(GetMCStatus(), kMcStatusOpenFailed);
    FinitScenario();
    SetSelectFrameFormatModel(nullptr);
    // The backend is a local of this test, so the process-wide pointer has to be cleared before it
    // goes out of scope, or a later call would use a dead object.
    setV4l2Backend(nullptr);
}
