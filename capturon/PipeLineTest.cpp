/*
 * Checks the buffer pool, frame materials, the key-frame rules and a two-stage pipeline. A
 * hand-driven clock makes the interval tests exact and free of real sleeps, and a source that
 * numbers its frames shows which one got through. Free-buffer counts stand for ownership: a missed
 * release leaves the count too low. The pipeline test makes its passes by direct calls, without
 * start, so the order of frames is fixed.
 */
#include "PipeLine.h"

#include "FormatCodes.h"
#include "Logger.h"
#include "PL_KeyFrameExtractor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace capturon::test {

using namespace capturon;

namespace {

class FakeClock : public Clock {
public:
    uint64_t nowMs() const override { return now; }
    void sleepMs(uint64_t ms) override { now += ms; }
    uint64_t now = 1700000000000ULL;
};

// Source that makes a small RGB frame from the pool on every produce.
class CountingSource : public PipeLineElem {
public:
    bool init(const void*) override { return true; }
    void finit() override {}
    bool accept(FrameMaterial&) override { return false; }
    bool produce(FrameMaterial& material) override
    {
        // Header and pixels share one buffer: 2 x 2 pixels of 3 bytes make the 12 bytes behind the
        // header.
        PoolNode* node = pipeline()->allocator().allocate(kFrameHeaderSize + 12);
        if (!node)
            return false;
        auto* header = reinterpret_cast<FrameHeader*>(node->buffer);
        *header = FrameHeader{kFormatRgb24, node->buffer + kFrameHeaderSize, 12, 2, 2, 3, 456789};
        // Fills the pixels with the frame's number, starting at 1, so a test can tell from the
        // first byte which frame it received.
        std::memset(header->data, ++made, 12);
        fillPoolMaterial(material, node);
        return true;
    }
    int made = 0;
};

std::unique_ptr<PipeLineElem> makeCountingSource()
{
    return std::make_unique<CountingSource>();
}

std::unique_ptr<PipeLineElem> makeKeyFrames()
{
    return std::make_unique<PL_KeyFrameExtractor>();
}

// The owner keeps the pool; the plain pointer lets a test read the free count after the owner has
// moved into a pipeline, and is good as long as that pipeline lives.
PreAllocBuffers* newPool(std::unique_ptr<PipeAllocator>& owner)
{
    auto* pool = new PreAllocBuffers(kPipelineBufferCount, kPipelineBufferSize);
    owner.reset(pool);
    return pool;
}

// Does what fillPoolMaterial does but names no producer, for tests that feed a stage or a material
// directly.
FrameMaterial poolMaterial(PoolNode* node)
{
    FrameMaterial material;
    material.kind = kMaterialFrame;
    material.payload = node->buffer;
    material.deleter = returnNodeToPool;
    material.deleterArg = node;
    return material;
}

} // namespace

TEST(PreAllocBuffers, HandsOutEveryBufferOnceAndReusesTheLastReleased)
{
    PreAllocBuffers pool(kPipelineBufferCount, kPipelineBufferSize);
    EXPECT_EQ(pool.allocate(kPipelineBufferSize + 1), nullptr);
    std::vector<PoolNode*> held;
    for (uint64_t i = 0; i < kPipelineBufferCount; ++i) {
        held.push_back(pool.allocate(kPipelineBufferSize));
        ASSERT_NE(held.back(), nullptr);
        held.back()->buffer[kPipelineBufferSize - 1] = 1; // whole buffer is ours
    }
    // An exhausted pool answers with null and does not wait for a release.
    EXPECT_EQ(pool.allocate(1), nullptr);
    // A mark left by the previous holder, which must be gone when the buffer is handed out again.
    held[5]->user = &pool;
    pool.release(held[5]);
    pool.release(nullptr);
    PoolNode* again = pool.allocate(100);
    EXPECT_EQ(again, held[5]);
    EXPECT_EQ(again->user, nullptr);
    // held[5] and again are the same node, so this loop gives each buffer back once.
    for (PoolNode* node : held)
        pool.release(node);
    EXPECT_EQ(pool.freeCount(), kPipelineBufferCount);
}

TEST(PreAllocBuffers, WarnsWhenDestroyedWithAFrameStillHeld)
{
    std::vector<std::string> lines;
    logger().setSink([&](const std::string& line) { lines.push_back(line); });
    logger().setThreshold(kLogVerbose);
    {
        PreAllocBuffers pool(2, 64);
        // The result is dropped on purpose: this pool dies with a buffer out and should warn,
        // while the second pool gets its buffer back and should add no line.
        pool.allocate(10);
    }
    {
        PreAllocBuffers pool(2, 64);
        pool.release(pool.allocate(10));
    }
    // Removed before the checks, because the sink refers to the local lines and a failing ASSERT
    // leaves the function at once.
    logger().setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" -- [WRN] -- preallocbuffers:"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\tPreAllocBuffers buffers not freed\n"), std::string::npos) << lines[0];
}

TEST(FrameMaterialTest, ExtraHolderKeepsTheBufferUntilTheLastRelease)
{
    PreAllocBuffers pool(2, 64);
    FrameMaterial first = poolMaterial(pool.allocate(64));
    // Copying the struct does not count as a holder by itself; this reference is what entitles the
    // copy to a release of its own.
    addMaterialRef(first);
    FrameMaterial second = first;
    releaseMaterial(first);
    EXPECT_EQ(pool.freeCount(), 1u);
    releaseMaterial(second);
    EXPECT_EQ(pool.freeCount(), 2u);
}

TEST(FrameMaterialTest, VisitsOnlyFramesOfTheRequiredFormat)
{
    FrameHeader headers[3] = {};
    headers[0].format = kFormatYuy2;
    headers[1].format = kFormatRgb24;
    headers[2].format = kFormatRgb24;
    FrameMaterial list;
    list.kind = kMaterialHeaders;
    list.payload = headers;
    list.count = 3;
    EXPECT_EQ(firstFrame(list, kFormatRgb24), &headers[1]);
    EXPECT_EQ(firstFrame(list, kFormatAny), &headers[0]);
    // A format that none of the headers carries gives null.
    EXPECT_EQ(firstFrame(list, 34), nullptr);

    FrameMaterial items[2];
    items[0].kind = kMaterialFrame;
    items[0].payload = &headers[0];
    items[1].kind = kMaterialFrame;
    items[1].payload = &headers[2];
    FrameMaterial array;
    array.kind = kMaterialArray;
    array.payload = items;
    array.count = 2;
    // The search goes into the nested materials: the first item is YUY2 and is passed over, so the
    // second item's header is found.
    EXPECT_EQ(firstFrame(array, kFormatRgb24), &headers[2]);
    // 3 seconds give 3000 ms and 456789 microseconds add 456, with the rest cut off.
    EXPECT_EQ(captureTimeMs(FrameHeader{kFormatNone, nullptr, 0, 0, 0, 3, 456789}), 3456);
}

TEST(KeyFrameExtractor, IntervalRuleKeepsTheFirstFrameAndThenOnePerInterval)
{
    struct Case {
        int fps;
        int expectedKept;
    };
    // 30 camera frames per second for 3 seconds; at the source, the frames the stage does not
    // claim never reach it.
    for (const bool atSource : {false, true})
        for (Case c : {Case{5, 15}, Case{1, 3}, Case{10, 30}, Case{0, 0}}) {
            FakeClock clock;
            PreAllocBuffers pool(2, 64);
            PL_KeyFrameExtractor stage(clock);
            KeyFrameConfig config;
            config.minIntervalMs = keyFrameIntervalForFps(c.fps);
            config.timeRuleAtSource = atSource;
            stage.init(&config);
            int kept = 0;
            bool firstKept = false;
            // 33.3 ms on average
            for (int i = 0; i < 90; clock.now += 1000 / 30 + (i % 3 == 0 ? 1 : 0), ++i) {
                // With the rule in the stage itself claimFrame lets each frame through, so a
                // refusal may occur just in the at-source round.
                if (!stage.claimFrame()) {
                    EXPECT_TRUE(atSource);
                    continue;
                }
                FrameMaterial frame = poolMaterial(pool.allocate(64));
                if (stage.accept(frame)) {
                    FrameMaterial out;
                    ASSERT_TRUE(stage.produce(out));
                    EXPECT_EQ(out.producer, &stage);
                    ++kept;
                    firstKept = firstKept || i == 0;
                    // Input and output share one buffer, and each holds a reference that has to be
                    // released before the buffer is free again.
                    releaseMaterial(frame);
                    releaseMaterial(out);
                } else {
                    releaseMaterial(frame);
                }
                EXPECT_EQ(pool.freeCount(), 2u);
            }
            EXPECT_EQ(kept, c.expectedKept) << "fps " << c.fps << (atSource ? " at the source" : "");
            EXPECT_EQ(firstKept, c.fps > 0);
        }
}

TEST(KeyFrameExtractor, RateChangeTakesEffectOnTheNextFrame)
{
    FakeClock clock;
    PL_KeyFrameExtractor stage(clock);
    KeyFrameConfig config;
    config.minIntervalMs = keyFrameIntervalForFps(5);
    stage.init(&config);
    FrameHeader header{};
    FrameMaterial frame;
    frame.kind = kMaterialFrame;
    frame.payload = &header;
    auto offer = [&] {
        FrameMaterial copy = frame;
        const bool kept = stage.accept(copy);
        FrameMaterial out;
        if (kept)
            stage.produce(out);
        releaseMaterial(out);
        releaseMaterial(copy);
        return kept;
    };
    EXPECT_TRUE(offer());
    stage.setMinInterval(keyFrameIntervalForFps(1));
    // The interval has gone from 200 to 1000 ms, measured from the frame kept earlier: 999 ms is
    // too soon and one more is enough. The last offer, 200 ms later, would have passed under the
    // old interval.
    clock.now += 999;
    EXPECT_FALSE(offer());
    clock.now += 1;
    EXPECT_TRUE(offer());
    clock.now += 200;
    EXPECT_FALSE(offer());
}

TEST(KeyFrameExtractor, EveryNthAndH264Rules)
{
    PL_KeyFrameExtractor nth;
    KeyFrameConfig everyThird;
    everyThird.everyNth = 3;
    nth.init(&everyThird);
    FrameHeader header{};
    std::vector<int> passed;
    for (int i = 1; i <= 9; ++i) {
        FrameMaterial frame;
        frame.kind = kMaterialFrame;
        frame.payload = &header;
        if (nth.accept(frame)) {
            passed.push_back(i);
            FrameMaterial out;
            nth.produce(out);
            releaseMaterial(out);
        }
        releaseMaterial(frame);
    }
    // Frames are counted from 1, so the first one kept is the third and not the very first.
    EXPECT_EQ(passed, (std::vector<int>{3, 6, 9}));

    struct NalCase {
        uint8_t nal;
        uint64_t size;
        bool key;
    };
    PL_KeyFrameExtractor h264;
    KeyFrameConfig h264Only;
    h264Only.h264Rule = true;
    h264.init(&h264Only);
    uint8_t bytes[2000] = {0, 0, 0, 1};
    // The low five bits of the byte after the start code give the NAL type: 0x65 is 5, an IDR
    // slice, 0x67 is 7, a parameter set, and 0x41 is 1, an ordinary slice. Type 6 counts as key
    // above 1000 bytes, so 1001 passes and 1000 does not. A size of 4 ends before the type byte.
    for (NalCase c : {NalCase{0x65, 100, true}, NalCase{0x67, 100, true}, NalCase{0x06, 1001, true},
                      NalCase{0x06, 1000, false}, NalCase{0x41, 100, false}, NalCase{0x65, 4, false}}) {
        bytes[4] = c.nal;
        FrameHeader nalHeader{};
        nalHeader.data = bytes;
        nalHeader.size = c.size;
        FrameMaterial frame;
        frame.kind = kMaterialFrame;
        frame.payload = &nalHeader;
        EXPECT_EQ(h264.accept(frame), c.key) << int(c.nal) << " " << c.size;
        FrameMaterial out;
        // Asked after a refusal as well, so that no output stays behind for the next case.
        if (h264.produce(out))
            releaseMaterial(out);
        releaseMaterial(frame);
    }
}

TEST(PipeLineTest, PassHandsFramesOnAndDeliversOncePerRegistration)
{
    PipeLine::registerStage("TestCountingSource", makeCountingSource);
    PipeLine::registerStage("TestKeyFrames", makeKeyFrames);
    std::unique_ptr<PipeAllocator> owner;
    PreAllocBuffers* pool = newPool(owner);
    PipeLine pipeline(std::move(owner));
    EXPECT_EQ(pipeline.createStage("NotRegistered"), nullptr);
    auto* source = static_cast<CountingSource*>(pipeline.createStage("TestCountingSource"));
    ASSERT_NE(source, nullptr);
    PipeLineElem* keyFrames = pipeline.createStage("TestKeyFrames");
    KeyFrameConfig everyOther;
    everyOther.everyNth = 2;
    keyFrames->init(&everyOther);

    EXPECT_EQ(pipeline.runPass(), 0); // frame 1 stops at the key-frame stage
    EXPECT_EQ(pipeline.runPass(), 1);
    EXPECT_EQ(pool->freeCount(), kPipelineBufferCount - 1); // the last stage keeps its output until asked

    // Static because the callback is a plain function pointer and its lambda can capture nothing;
    // the values are reset below so that a repeated run starts clean.
    static std::atomic<int> calls{0};
    static std::vector<int> firstBytes;
    static int64_t lastTime = 0;
    calls = 0;
    firstBytes.clear();
    std::atomic<CapturonFrameCallback> slot{nullptr};
    pipeline.deliverOnce(slot); // frame 3: not a key frame
    pipeline.deliverOnce(slot); // frame 4: nobody registered, released
    slot = [](const void* pixels, uint64_t size, int width, int height, int64_t time) {
        ++calls;
        firstBytes.push_back(static_cast<const uint8_t*>(pixels)[0]);
        lastTime = time;
        EXPECT_EQ(size, 12u);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
    };
    // These are frames 5 to 8. Frame 6 is the first one kept and takes the callback out of the
    // slot; frame 8 is kept too but finds the slot empty, which leaves one call with first byte 6.
    for (int i = 0; i < 4; ++i)
        pipeline.deliverOnce(slot);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firstBytes, std::vector<int>{6});
    EXPECT_EQ(lastTime, 3456);
    EXPECT_EQ(slot.load(), nullptr);
    // Frame 2, which the last stage still held after the direct passes, must be back in the pool
    // by now too.
    EXPECT_EQ(pool->freeCount(), kPipelineBufferCount);
}

} // namespace capturon::test
