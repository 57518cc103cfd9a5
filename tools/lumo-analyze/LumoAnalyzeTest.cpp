/*
 * Tests the parts of lumo-analyze that need no networks by calling them directly. The input test
 * writes real files, including an oversized picture and a FIFO, and reads them on a second thread
 * so that a blocked read shows up as a failure. The option tests run tables of command lines, each
 * with fresh options, and compare the fields only where parsing should succeed. The report test
 * fills a result by hand and looks up each value in the JSON.
 */
#include "AnalyzeOptions.h"
#include "FrameReport.h"
#include "InputFiles.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <unistd.h>

namespace tools {

namespace {

// Writes one PNG chunk: length, type, data, checksum. The length counts the data only, while the
// checksum covers type and data.
void appendChunk(std::string& png, const std::string& type, const std::string& data)
{
    auto putBig = [&png](uint32_t v) {
        // PNG numbers are big-endian, so the highest byte goes first: 13 becomes 00 00 00 0d.
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>((v >> shift) & 0xff);
    };
    putBig(static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : body) {
        crc ^= c;
        // One step of the usual reflected CRC-32. 0 - (crc & 1) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is applied only when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    png += body;
    putBig(~crc);
}

// A 74-byte PNG whose header declares 65535 x 65535 pixels, more than the decoders accept.
std::string hugeHeaderPng()
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end. With correct checksums the picture is refused for its declared size and
    // not for being damaged.
    appendChunk(png, "IHDR", std::string("\x00\x00\xff\xff\x00\x00\xff\xff\x08\x02\x00\x00\x00", 13));
    appendChunk(png, "IDAT",
                std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10) + std::string(7, '\0'));
    appendChunk(png, "IEND", "");
    return png;
}

TEST(LumoAnalyzeInputs, HostileFilesAreReportedAndTheNextInputIsRead)
{
    platform::test::TempDir dir;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(dir.file("huge.png"), std::ios::binary) << hugeHeaderPng();
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    ASSERT_TRUE(cv::imwrite(dir.file("ok.png"), cv::Mat(480, 640, CV_8UC3, cv::Scalar(10, 20, 30))));
    // `ate` opens at the end, so tellg gives the size: 8 for the signature, 25, 29 and 12 for the
    // three chunks, 74 together.
    ASSERT_EQ(std::ifstream(dir.file("huge.png"), std::ios::binary | std::ios::ate).tellg(), 74);

    // A folder lists only its regular files.
    EXPECT_EQ(expandInputs({dir.path()}),
              (std::vector<std::string>{dir.file("huge.png"), dir.file("ok.png")}));

    struct Case {
        std::string path;
        bool readable;
    };
    // The good file comes last, to show that the failures before it leave the reader usable.
    for (const Case& c : {Case{dir.file("huge.png"), false}, Case{dir.file("fifo.png"), false},
                          Case{dir.file("ok.png"), true}}) {
        SCOPED_TRACE(c.path);
        int frames = 0;
        std::string error;
        // The thread writes to `frames` and `error` by reference, so it must have ended before
        // this pass of the loop does. They are read below only once the future is ready.
        auto reading = std::async(std::launch::async, [&] {
            return readFrames(
                c.path, [&](int, const cv::Mat&) { ++frames; }, error);
        });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "reading blocked";
            // Writers that come and go let each blocked open of the FIFO end.
            const bool ended = platform::test::waitUntil([&] {
                ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
                // Opening a FIFO for writing without blocking succeeds only if a reader is there,
                // and that releases the reader. Otherwise open returns -1 and the close has no
                // effect. Repeating it covers decoders that open the file several times.
                return reading.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
            });
            // The destructor of a future from std::async waits for its thread, so leaving the loop
            // normally would hang here.
            if (!ended)
                std::_Exit(1); // a thread stuck for ever: end here rather than at the time limit
            continue;
        }
        EXPECT_EQ(reading.get(), c.readable) << error;
        EXPECT_EQ(frames, c.readable ? 1 : 0);
        EXPECT_EQ(error.empty(), c.readable) << error;
    }
}

// `fov` and `inputs` are compared only in rows that should parse. In the long row "68.3" and "out"
// are taken as option values, which leaves two inputs.
TEST(LumoAnalyzeOptions, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        float fov;
        size_t inputs;
    } cases[] = {
        {{"a.png"}, true, 70.0f, 1},
        {{"--json", "--pose-every-frame", "--child", "--fov", "68.3", "--draw", "out", "a.png", "dir"},
         true,
         68.3f,
         2},
        {{"--", "--odd-name.png"}, true, 70.0f, 1},
        {{}, false, 70.0f, 0},
        {{"--fov", "wide", "a.png"}, false, 70.0f, 0},
        {{"--fov", "0", "a.png"}, false, 70.0f, 0},
        {{"--draw"}, false, 70.0f, 0},
        {{"--verbose", "a.png"}, false, 70.0f, 0},
    };
    for (const Case& c : cases) {
        AnalyzeOptions options;
        std::string error;
        EXPECT_EQ(parseAnalyzeOptions(c.args, options, error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(options.fieldOfView, c.fov);
            EXPECT_EQ(options.inputs.size(), c.inputs);
        }
    }
    // The empty command line is refused above, yet --help without inputs must pass.
    AnalyzeOptions help;
    std::string error;
    EXPECT_TRUE(parseAnalyzeOptions({"--help"}, help, error));
    EXPECT_TRUE(help.help);
}

// Covers how the limits combine: neither gives 10 frames, one given leaves the other at 0, and a
// limit without --camera is refused.
TEST(LumoAnalyzeOptions, CameraMode)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int frames;
        double seconds;
    } cases[] = {
        {{"--camera"}, true, 10, 0},
        {{"--camera", "--frames", "3"}, true, 3, 0},
        {{"--camera", "--seconds", "2.5"}, true, 0, 2.5},
        {{"--camera", "--frames", "0"}, false, 0, 0},
        {{"--camera", "--frames", "1.5"}, false, 0, 0},
        {{"--camera", "a.png"}, false, 0, 0},
        {{"--frames", "3", "a.png"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        AnalyzeOptions options;
        std::string error;
        EXPECT_EQ(parseAnalyzeOptions(c.args, options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_TRUE(options.camera);
            EXPECT_EQ(options.frames, c.frames);
            EXPECT_DOUBLE_EQ(options.seconds, c.seconds);
        }
    }
}

TEST(LumoAnalyzeReport, EveryFieldUnderItsOwnName)
{
    monitor::FrameResult result;
    // rawWidth differs from width, so a report that mixed the two up would fail. 0.875 and the
    // other fractions here are exact in binary, so they survive the step from float to double
    // unchanged.
    result.headBoxes.push_back(DetectionBox{261, 180, 121, 121, 90, 0.875f});
    result.selectedHead = 0;
    result.distanceCm = 61.5f;
    result.headPose = HeadPoseAngles{5.0f, -2.0f, 1.5f};
    result.leftShoulderPoint = PosePoint{150.0f, 400.0f};
    result.keypoints[UpperBodyPose::RightEar] = PosePoint{350.0f, 250.0f};
    result.headTiltCode = 1;
    result.headAngle = 80.0f;
    result.postureFrame = true;
    const QJsonObject json = frameReport("a.png", 3, result, 12.5);
    const QJsonObject box = json["headBoxes"].toArray()[0].toObject();
    EXPECT_EQ(box["x"].toInt(), 261);
    EXPECT_EQ(box["rawWidth"].toInt(), 90);
    EXPECT_DOUBLE_EQ(box["score"].toDouble(), 0.875);
    EXPECT_EQ(json["frame"].toInt(), 3);
    EXPECT_EQ(json["selectedHead"].toInt(), 0);
    EXPECT_DOUBLE_EQ(json["distanceCm"].toDouble(), 61.5);
    EXPECT_DOUBLE_EQ(json["headPose"].toObject()["pitch"].toDouble(), -2.0);
    EXPECT_DOUBLE_EQ(json["leftShoulderPoint"].toObject()["y"].toDouble(), 400.0);
    // The fields checked here and below that were not filled in must appear with their defaults,
    // not be left out.
    EXPECT_DOUBLE_EQ(json["rightShoulderPoint"].toObject()["x"].toDouble(), 0.0);
    EXPECT_EQ(json["headTiltCode"].toInt(), 1);
    EXPECT_DOUBLE_EQ(json["headAngle"].toDouble(), 80.0);
    EXPECT_EQ(json["shoulderTiltCode"].toInt(), -1);
    EXPECT_DOUBLE_EQ(json["shoulderAngle"].toDouble(), -1000.0);
    EXPECT_EQ(json["status"].toInt(), 0);
    EXPECT_TRUE(json["postureFrame"].toBool());
    const QJsonArray keypoints = json["keypoints"].toArray();
    ASSERT_EQ(keypoints.size(), 8);
    // RightEar was set by name and is found at index 7, which fixes the order promised in the
    // usage text.
    EXPECT_DOUBLE_EQ(keypoints[7].toArray()[0].toDouble(), 350.0);
    EXPECT_DOUBLE_EQ(json["analysisMs"].toDouble(), 12.5);
}

} // namespace

} // namespace tools
