/*
 * Drives the capture loop with a hand-moved clock and a fake library, so long waits can be tested
 * step by step. startRunning brings the loop's two threads up; a test then changes the library's
 * settings or status, moves the clock or delivers a frame. Results are read from the library's
 * call list, the console text and takeSunkFrames, which empties the record of frames that reached
 * the sink.
 */
#include "CaptureLoop.h"

#include "TestFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace camsentry {
namespace {

constexpr int kCaptureThreads = 2; // capture thread and watchdog

std::vector<uint8_t> filledFrame(int width, int height, uint8_t value)
{
    return std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, value);
}

// The loop keeps references to the clock, library and console, so it is declared after them and
// destroyed before them.
struct CaptureFixture : ::testing::Test {
    ManualClock clock{false};
    FakeCaptureLibrary library;
    RecordingConsole console;
    CaptureLoop loop{library, clock, console};

    // The record of sunk frames lives outside the fixture, so leftovers from an earlier test are
    // thrown away first.
    void SetUp() override { takeSunkFrames(); }
    void TearDown() override { loop.stopCapture(); }

    void startRunning()
    {
        FakeChannel channel;
        ASSERT_TRUE(loop.startCapture(channel.frameSink()));
        // Without this the start-up calls might not be recorded yet when a test looks at them.
        ASSERT_TRUE(clock.settle(kCaptureThreads));
    }
};

TEST_F(CaptureFixture, ConfiguresTheLibraryThenStartsAndArmsTheCallback)
{
    startRunning();
    // The settings come in the order of kCaptureSettings, and the callback is registered only
    // after the pipeline has started.
    const std::vector<std::string> expected = {
        "config 5 0",    "config 6 1280", "config 7 720", "config 8 30", "config 9 29", "config 11 640",
        "config 12 480", "config 13 5",   "config 14 29", "config 15 1", "start",       "register",
    };
    EXPECT_EQ(library.calls(), expected);
    EXPECT_NE(console.outText().find(
                  "get_config(CCC_ERROR)=0\nDEVICE_NAME=Integrated Camera\nDEVICE_PATH=/dev/video0\n"),
              std::string::npos);

    FakeChannel channel;
    EXPECT_FALSE(loop.startCapture(channel.frameSink())) << "a second start while running";

    loop.stopCapture();
    EXPECT_EQ(library.calls().back(), "stop");
    EXPECT_FALSE(loop.isRunning());
}

// Each sample of the frame has the value fill, so the exposure level equals it: 29 lies just under
// the limit of 30 and 221 just over 220. An exposure remark does not hold a frame back; a small
// configured width does.
struct FrameCase {
    const char* name;
    uint8_t fill;
    int configuredWidth;
    const char* expectedLine; // nullptr: no remark
    bool passedOn;
};

TEST_F(CaptureFixture, ChecksExposureAndSizeOfEveryFrame)
{
    const FrameCase cases[] = {
        {"black", 0, 1280, "less exposure image", true},
        {"dim", 29, 1280, "less exposure image", true},
        {"ordinary", 128, 1280, nullptr, true},
        {"bright", 221, 1280, "over exposure image", true},
        {"white", 255, 1280, "over exposure image", true},
        {"narrow source", 128, 300, "image too small", false},
    };
    startRunning();
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting 6 is the source width. The loop reads it again for each frame, so the change
        // works without a restart, and 300 is refused although the delivered frame is 1280 wide.
        library.setConfig(6, c.configuredWidth);
        // The start-up lines are already in the text, so only what lies beyond this length belongs
        // to the frame.
        const std::string outBefore = console.outText();
        ASSERT_TRUE(library.deliver(filledFrame(1280, 720, c.fill), 1280, 720));

        const std::string printed = console.outText().substr(outBefore.size());
        EXPECT_EQ(printed, c.expectedLine ? std::string(c.expectedLine) + "\n" : std::string());
        const auto frames = takeSunkFrames();
        ASSERT_EQ(frames.size(), c.passedOn ? 1u : 0u);
        if (c.passedOn) {
            EXPECT_EQ(frames[0].width, 1280);
            EXPECT_EQ(frames[0].height, 720);
            EXPECT_EQ(frames[0].pixels, filledFrame(1280, 720, c.fill));
        }
        // The callback is one-shot: it re-arms itself for the next frame in every case.
        EXPECT_EQ(library.calls().back(), "register");
    }
}

TEST_F(CaptureFixture, CutsTheCentreWhenTheLibraryScalesInsteadOfKeepingTheSize)
{
    startRunning();
    // Setting 15 is the keep-size switch; start-up wrote 1, and 0 turns the cut on.
    library.setConfig(15, 0);
    const int width = 1280;
    const int height = 720;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A column does not fit one byte, so its high part goes into the third sample: columns
            // 64 and 320 both store 64 first, but then 0 and 1.
            uint8_t* pixel = &frame[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            pixel[2] = static_cast<uint8_t>(x >> 8);
        }
    }
    ASSERT_TRUE(library.deliver(frame, width, height));

    const auto frames = takeSunkFrames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].width, 640);
    ASSERT_EQ(frames[0].height, 480);
    ASSERT_EQ(frames[0].pixels.size(), 640u * 480u * 3u);
    // Rows of the centre region, packed without gaps: (320, 120) is the first pixel.
    for (int y : {0, 479}) {
        for (int x : {0, 639}) {
            const uint8_t* pixel = &frames[0].pixels[(static_cast<size_t>(y) * 640 + x) * 3];
            EXPECT_EQ(pixel[0], static_cast<uint8_t>(x + 320));
            EXPECT_EQ(pixel[1], static_cast<uint8_t>(y + 120));
            EXPECT_EQ(pixel[2], static_cast<uint8_t>((x + 320) >> 8));
        }
    }
}

TEST_F(CaptureFixture, IgnoresFramesWhoseBufferIsShorterThanTheirSize)
{
    startRunning();
    std::vector<uint8_t> shortFrame = filledFrame(1280, 720, 0);
    // One byte short is enough to be refused. The frame is black, so had it been read, the
    // exposure remark would have been printed.
    shortFrame.resize(shortFrame.size() - 1);
    ASSERT_TRUE(library.deliver(shortFrame, 1280, 720));
    // Tiny frames cannot hold the exposure patches but still go on.
    ASSERT_TRUE(library.deliver(filledFrame(8, 8, 0), 8, 8));

    const auto frames = takeSunkFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 8);
    // Neither black frame leaves a remark: the first is never read, and the second has a negative
    // exposure level, which counts as unknown and not as dark.
    EXPECT_EQ(console.countOut("less exposure image"), 0);
    EXPECT_EQ(library.calls().back(), "register");
}

TEST_F(CaptureFixture, RestartsThePipelineWhenNoGoodFrameCameForMoreThanFourSeconds)
{
    startRunning();
    // Frames arrive but are all rejected as too small.
    library.setConfig(6, 300);
    // Moves the clock one second at a time and offers a frame after each step. The result of
    // deliver is not checked, since no callback is registered while the pipeline restarts.
    auto runSeconds = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            ASSERT_TRUE(clock.advance(1000, kCaptureThreads));
            library.deliver(filledFrame(64, 48, 128), 64, 48);
        }
    };
    // Covers the watchdog's check at 4 s, where the gap is exactly 4 and so not yet too long.
    runSeconds(7);
    EXPECT_EQ(library.count("unregister"), 0);
    // The watchdog finds the gap at its 8 s check; the capture thread acts within a second
    // and starts again after its 2 s pause.
    runSeconds(4);
    EXPECT_EQ(loop.startCount(), 2);
    EXPECT_EQ(library.count("unregister"), 1);
    EXPECT_EQ(library.count("stop"), 1);
    EXPECT_EQ(library.calls().back(), "register");
}

TEST_F(CaptureFixture, KeepsThePipelineWhileGoodFramesFlow)
{
    startRunning();
    // Twenty seconds take in five watchdog checks. At each one the last good frame is a second
    // old, so no restart is asked for.
    for (int second = 1; second <= 20; ++second) {
        ASSERT_TRUE(clock.advance(1000, kCaptureThreads));
        ASSERT_TRUE(library.deliver(filledFrame(1280, 720, 128), 1280, 720));
    }
    EXPECT_EQ(loop.startCount(), 1);
    EXPECT_EQ(takeSunkFrames().size(), 20u);
}

TEST_F(CaptureFixture, StandsAsideWhileAnotherProgramUsesTheCameraAndTriesAgainThirtySecondsLater)
{
    // Has to equal framepost::kBackendStatusInUse, the value the loop compares the status with.
    constexpr int kInUse = 5;
    startRunning();
    // Another program opens the camera: the library has released it and says so.
    library.status = kInUse;
    ASSERT_TRUE(clock.advance(1000, kCaptureThreads));
    EXPECT_TRUE(loop.standingAside());
    EXPECT_EQ(library.count("stop"), 1);

    // It holds the camera for a minute; no restart meanwhile, however long no frame comes.
    ASSERT_TRUE(clock.advance(60000, kCaptureThreads));
    EXPECT_EQ(loop.startCount(), 1);
    // The 30 s count runs from the last sighting, at the end of that minute. After 29 s the loop
    // still waits; after 31 s it has started again, which also shows that the 2 s restart pause is
    // not added.
    library.status = -1;
    ASSERT_TRUE(clock.advance(29000, kCaptureThreads));
    EXPECT_EQ(loop.startCount(), 1);
    ASSERT_TRUE(clock.advance(2000, kCaptureThreads));
    EXPECT_EQ(loop.startCount(), 2);
    EXPECT_FALSE(loop.standingAside());
    EXPECT_EQ(library.calls().back(), "register");
}

TEST_F(CaptureFixture, StopsAtOnceEvenInTheMiddleOfAWait)
{
    startRunning();
    // Half a second in, the capture thread is inside its 1 s wait and the watchdog inside its 4 s
    // wait.
    ASSERT_TRUE(clock.advance(500, kCaptureThreads));
    loop.stopCapture(); // would hang here if the waits were not cut short
    EXPECT_EQ(library.count("stop"), 1);
    // A later start runs again from a clean state.
    FakeChannel channel;
    EXPECT_TRUE(loop.startCapture(channel.frameSink()));
    EXPECT_TRUE(clock.settle(kCaptureThreads));
    // The count belongs to the loop object and not to one run, so it goes on from the first start.
    EXPECT_EQ(loop.startCount(), 2);
}

} // namespace
} // namespace camsentry
