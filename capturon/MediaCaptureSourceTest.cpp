/*
 * Tests the media capture source without a camera: SourceRig builds the stage over a camera path
 * that does not exist and plays the client by calling onClientFrame. Accepted frames land in the
 * stage's queue, and produce takes them out, oldest first. The checks read the queue length, the
 * pool's free buffers, the captured log and the fake clock's recorded sleeps. Two tests use a
 * second thread and abort after 20 seconds, because a failure there would otherwise block forever.
 */
#include "CapturonTestSupport.h"
#include "FormatCodes.h"
#include "PL_MediaCaptureClient.h"
#include "TestSupport.h"
#include "V4l2Device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace capturon::test {

using namespace capturon;
using namespace platform;
using platform::test::waitUntil;

namespace {

// The source stage over a client that finds no camera, fed by calling its frame callback.
struct SourceRig {
    explicit SourceRig(bool backPressure = true, int deliveryLimit = 0)
        : noCamera(kCameraChoiceVariable, std::string(kFileCameraPrefix) + "/nonexistent/camera"),
          pipeline(std::make_unique<PreAllocBuffers>(kPipelineBufferCount, kPipelineBufferSize)),
          source(clock)
    {
        source.setPipeline(&pipeline);
        McSourceConfig config;
        config.backPressure = backPressure;
        config.deliveryLimit = deliveryLimit;
        source.init(&config);
    }
    void push(int w, int h, uint32_t pixelFormat, size_t length)
    {
        std::vector<uint8_t> pixels(length, 7);
        PL_MediaCaptureClient::onClientFrame(&source, w, h, pixelFormat, length ? pixels.data() : nullptr,
                                             length);
    }
    uint64_t freeBuffers() { return static_cast<PreAllocBuffers&>(pipeline.allocator()).freeCount(); }

    // Members are built in this order and destroyed in reverse: the source needs the clock at
    // construction and must go before the pipeline it was given.
    platform::test::ScopedEnv noCamera;
    FakeClock clock;
    PipeLine pipeline;
    PL_MediaCaptureClient source;
};

} // namespace

TEST(MediaCaptureSource, MapsClientCodesAndRepairsPaddedRows)
{
    struct Case {
        int w, h;
        uint32_t pixelFormat;
        size_t length;
        int format, width, height; // format 0: dropped as unexpected
    };
    // 3686400 is 1280 x 720 x 4, so for width 1270 the length divided by 720 rows of 4-byte pixels
    // gives 1280. For 4 x 6, 112 bytes over 6 rows is no whole number of pixels, but 112 / 16
    // bytes per row gives 7 rows.
    const std::vector<Case> cases = {
        {1280, 720, kFourccAbgr32, 3686400, kFormatBgra32, 1280, 720},
        {1270, 720, kFourccAbgr32, 3686400, kFormatBgra32, 1280, 720}, // rows padded to 1280 pixels
        {640, 480, kFourccYuyv, 640 * 480 * 2, kFormatYuy2, 640, 480},
        {4, 6, kFourccRgba32, 4 * 7 * 4, kFormatRgba32, 4, 7}, // the extra bytes fit only as a row
        {64, 48, kFourccGrey, 64 * 48, kFormatGrey8, 64, 48},
        {64, 48, kFourccNv12, 64 * 48 * 3 / 2 + 10, 0, 0, 0}, // NV12 has no whole bytes per pixel
        {64, 48, kFourccMjpeg, 64 * 48 * 4, 0, 0, 0},         // a format the source does not take
        {64, 48, kFourccAbgr32, 64 * 48 * 4 - 4, 0, 0, 0},    // short frames are never shrunk
    };
    for (const Case& c : cases) {
        SourceRig rig;
        LogCapture log;
        rig.push(c.w, c.h, c.pixelFormat, c.length);
        FrameMaterial out;
        if (c.format == 0) {
            EXPECT_EQ(rig.source.queued(), 0u);
            EXPECT_EQ(log.count("[WRN] -- pl_mediacaptureclient:"), 1);
            EXPECT_EQ(log.count("\tbuffer type or length not expected"), 1) << c.pixelFormat;
            continue;
        }
        ASSERT_TRUE(rig.source.produce(out));
        const FrameHeader* header = firstFrame(out, c.format);
        ASSERT_NE(header, nullptr) << c.pixelFormat;
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->size, c.length);
        // The last byte shows that the copy covered the whole length, padding included.
        EXPECT_EQ(header->data[c.length - 1], 7);
        EXPECT_EQ(rig.source.currentWidth(), c.width);
        // The produced material still holds one buffer, and releasing it must bring the pool back
        // to full.
        EXPECT_EQ(rig.freeBuffers(), kPipelineBufferCount - 1);
        releaseMaterial(out);
        EXPECT_EQ(rig.freeBuffers(), kPipelineBufferCount);
    }
}

TEST(MediaCaptureSource, IgnoresEmptyFramesSilently)
{
    SourceRig rig;
    LogCapture log;
    rig.push(0, 480, kFourccAbgr32, 100);
    rig.push(640, -1, kFourccAbgr32, 100);
    rig.push(640, 480, kFourccAbgr32, 0); // null pixels
    EXPECT_EQ(rig.source.queued(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(MediaCaptureSource, FullQueueDropsTheOldestFrame)
{
    SourceRig rig(false);
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> pixels(16, static_cast<uint8_t>(i));
        // Called directly rather than through push, whose fixed fill of 7 could not tell the
        // frames apart.
        PL_MediaCaptureClient::onClientFrame(&rig.source, 2, 2, kFourccAbgr32, pixels.data(), pixels.size());
    }
    // Five frames meet four places: the fifth push drops frame 0, and 1 to 4 stay.
    EXPECT_EQ(rig.source.queued(), 4u);
    EXPECT_EQ(log.count("\tfillmbf lost frame"), 1);
    FrameMaterial out;
    ASSERT_TRUE(rig.source.produce(out));
    EXPECT_EQ(firstFrame(out, 0)->data[0], 1); // frame 0 was dropped
    releaseMaterial(out);

    rig.source.finit();
    // Frame 1 was produced and released, so finit finds 2, 3 and 4 and must return their buffers.
    EXPECT_EQ(log.count("\tfinit lost frame"), 3);
    EXPECT_EQ(rig.freeBuffers(), kPipelineBufferCount);
    EXPECT_FALSE(rig.source.produce(out));
}

TEST(MediaCaptureSource, BackPressurePlacesComeBackForDroppedFrames)
{
    SourceRig rig(true);
    // Rejected frames must not use up the queue's places, or the camera thread would block.
    for (int i = 0; i < 10; ++i)
        rig.push(64, 48, kFourccMjpeg, 100);
    // Four accepted frames need all four places, so a single place lost above would block the last
    // push.
    for (int i = 0; i < 4; ++i)
        rig.push(2, 2, kFourccAbgr32, 16);
    EXPECT_EQ(rig.source.queued(), 4u);
}

TEST(MediaCaptureSource, FramesAfterStopNeverBlockTheCameraThread)
{
    SourceRig rig(true);
    for (int i = 0; i < 4; ++i)
        rig.push(2, 2, kFourccAbgr32, 16); // every place taken
    rig.source.stopDelivering();
    // The client keeps calling until it is finished; a call that blocks would hang that.
    std::promise<void> done;
    std::thread camera([&] {
        for (int i = 0; i < 6; ++i)
            rig.push(2, 2, kFourccAbgr32, 16);
        done.set_value();
    });
    if (done.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the camera thread is blocked after stop";
        // A blocked thread cannot be joined, so ending the process here is what keeps the test run
        // from hanging.
        std::abort();
    }
    camera.join();
    // Still the four from before the stop: the six later frames must not add to the queue.
    EXPECT_EQ(rig.source.queued(), 4u);
}

TEST(MediaCaptureSource, DeliveryLimitSpacesAcceptedFrames)
{
    // A limit of 5 frames per second gives 1000 / 5 = 200 ms between accepted frames.
    SourceRig rig(false, 5);
    rig.push(2, 2, kFourccAbgr32, 16); // right after init: waits the whole 200 ms
    rig.clock.advance(50);
    rig.push(2, 2, kFourccAbgr32, 16); // 50 ms after the last was accepted: waits 150 ms
    rig.clock.advance(300);
    rig.push(2, 2, kFourccAbgr32, 16); // late already: no wait
    // The third push comes 300 ms after the second was accepted, past the 200 ms spacing, so only
    // two sleeps are recorded.
    EXPECT_EQ(rig.clock.sleeps, (std::vector<uint64_t>{200, 150}));
}

TEST(MediaCaptureSource, StopWakesADeliveryThreadWaitingForFrames)
{
    SourceRig rig;
    std::promise<bool> produced;
    std::thread waiter([&] {
        FrameMaterial out;
        produced.set_value(rig.source.produce(out));
    });
    // Stopping before produce waits would let it return without being woken, and the test would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return rig.source.waitingForFrames(); }));
    rig.source.stopDelivering();
    std::future<bool> result = produced.get_future();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "stopping left the delivery thread waiting";
        std::abort();
    }
    EXPECT_FALSE(result.get());
    waiter.join();
}

TEST(MediaCaptureSource, GroupChoiceSkipsInfraredAndGroupEntries)
{
    struct Case {
        std::vector<std::string> names;
        int expected;
    };
    // Expected values are indices: the first list skips two entries to reach 2, and when every
    // name is ruled out the choice falls back to 0.
    for (const Case& c : {Case{{"IR Camera", "Front Group", "Integrated Camera"}, 2},
                          Case{{"IR Camera", "Rear IR"}, 0}, Case{{"USB Camera"}, 0}}) {
        std::vector<const char*> names;
        for (const std::string& name : c.names)
            names.push_back(name.c_str());
        EXPECT_EQ(selectFrameSourceGroup(names.data(), static_cast<int>(names.size())), c.expected);
    }
}

} // namespace capturon::test
