/*
 * Exercises a shared-memory frame ring through the public calls of its channel class, mostly
 * against real shared objects, events and locks under names owned by the running test. Numbered
 * frames with distinct sizes, bytes and time stamps go in through addImage and must come out of
 * getImage oldest first, while extra mappings of the same objects let a test inspect the raw bytes
 * or hold the ring lock. Death, restart and sharing between processes are played out with fork,
 * and those children leave through _exit or SIGKILL so that no destructor detaches them. Helpers
 * that open a channel report a failure but still return null, so tests assert the pointer before
 * using it.
 */
#include "FrameChannel.h"

#include "TestChannel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace framepost::test {

using namespace framepost;
using framepost::test::TestChannel;

namespace {

constexpr int64_t kNow = 0x123456789; // wider than 32 bits on purpose

// Owns its pixels, so addImage can be handed a pointer into it for as long as the frame lives. The
// pixel count is width * height * 3.
struct Frame {
    std::vector<uint8_t> pixels;
    int width;
    int height;
    int64_t timestamp;
};

// Frame `id`: its own size, contents and time stamp, so a mix-up of any field shows.
Frame makeFrame(int id, int width = 0, int height = 0)
{
    // Zero for width or height selects the size derived from the id. Frame 1 is 5 x 4 with 60
    // bytes and time stamp 1001; frame 0 is 4 x 3 with 36 bytes and time stamp 1000.
    Frame frame{{}, width ? width : 4 + id, height ? height : 3 + id, 1000 + id};
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        // The cast keeps the low eight bits, so the pattern wraps: frame 1 starts 31, 32, 33 and
        // frame 2 starts 62, 63, 64. Neighbouring frames thus differ from the first byte on.
        frame.pixels[i] = static_cast<uint8_t>(id * 31 + i);
    }
    return frame;
}

bool add(FrameChannel& channel, const Frame& frame)
{
    return channel.addImage(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height,
                            frame.timestamp);
}

// Takes the next frame and checks it is `expected` in every field.
void expectFrame(FrameChannel& channel, const Frame& expected)
{
    // getImage takes no buffer size, so the destination has to hold the largest possible frame
    // whatever size is expected.
    std::vector<uint8_t> buffer(kFrameBufferSize);
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    // A fatal assertion in a helper leaves just the helper. The calling test goes on, so one
    // missing frame can be followed by further failures.
    ASSERT_TRUE(channel.getImage(buffer.data(), &length, &width, &height, &timestamp));
    EXPECT_EQ(length, expected.pixels.size());
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_EQ(timestamp, expected.timestamp);
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.pixels.data(), expected.pixels.size()));
}

bool takeAny(FrameChannel& channel)
{
    // Static because the buffer is several megabytes and its contents are thrown away. A true
    // result has still consumed a frame, so calls to this helper change the ring.
    static std::vector<uint8_t> buffer(kFrameBufferSize);
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    return channel.getImage(buffer.data(), &length, &width, &height, &timestamp);
}

FrameChannel::Options testOptions(std::chrono::milliseconds lockTimeout = std::chrono::milliseconds(1000))
{
    // The clock is frozen, which makes any time the channel takes from it predictable. Tests that
    // need moving time pass their own options.
    return {[] { return kNow; }, lockTimeout};
}

std::unique_ptr<FrameChannel> openChannel(const TestChannel& test,
                                          FrameChannel::Options options = testOptions())
{
    std::string error;
    auto channel = FrameChannel::open(test.names(), std::move(options), &error);
    EXPECT_TRUE(channel) << error;
    return channel;
}

// A read-write view of an object by name, as another process would map it.
template <typename T> struct View {
    explicit View(const std::string& name) : fd(openSharedObject(name))
    {
        // The data pointer stays null when the object is missing or cannot be mapped, and callers
        // assert on it. T may be an array type, in which case data points to the whole array.
        if (fd && mapping.map(fd.get(), sizeof(T))) {
            data = static_cast<T*>(mapping.data());
        }
    }
    UniqueFd fd;
    Mapping mapping;
    T* data = nullptr;
};

int waitForChild(pid_t pid)
{
    // Blocks without a limit and returns the raw wait status, to be decoded with WIFEXITED,
    // WIFSIGNALED and their companions. For a child that might hang, runInChild is the helper with
    // a time limit.
    int status = 0;
    EXPECT_EQ(pid, ::waitpid(pid, &status, 0));
    return status;
}

} // namespace

// Separately built programs meet in these bytes, so the offsets and starting values are checked in
// the raw object and not just through the class.
TEST(FrameChannelTest, FreshRegionHasTheSpecifiedLayoutAndContents)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);

    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means the name begins with this prefix.
    EXPECT_EQ(0u, test.names().region.rfind("/TaCameraLumo", 0));
    EXPECT_NE(std::string::npos, test.names().region.find(std::to_string(::geteuid())));
    View<uint8_t[sizeof(Region)]> view(test.names().region);
    ASSERT_TRUE(view.data);
    struct stat st {};
    ASSERT_EQ(0, ::fstat(view.fd.get(), &st));
    EXPECT_EQ(static_cast<off_t>(kRegionSize), st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);

    const uint8_t* bytes = *view.data;
    // Copying the bytes out avoids any demand on alignment and any aliasing of the byte array as
    // another type.
    auto u32 = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    auto u64 = [&](size_t offset) {
        uint64_t v;
        std::memcpy(&v, bytes + offset, 8);
        return v;
    };
    EXPECT_EQ(0, bytes[0x0]); // fps-changed flag
    EXPECT_EQ(0, bytes[0x1]); // process-ready flag
    EXPECT_EQ(0u, u32(kKeepaliveOffset));
    EXPECT_EQ(0u, u32(kCameraRequestOffset));
    EXPECT_EQ(5u, u32(kWantedFpsOffset));
    EXPECT_EQ(0u, u32(kBackendStatusOffset));
    EXPECT_EQ(2u, u64(kCapacityOffset));
    EXPECT_EQ(kSlotTableOffset, u64(kSlotTableRefOffset));
    EXPECT_EQ(0, bytes[kFullOffset]);
    EXPECT_EQ(0u, u32(kReadIndexOffset));
    EXPECT_EQ(0u, u32(kWriteIndexOffset));
    // Each slot table entry holds the offset of its image buffer. The second buffer starts exactly
    // one full buffer size after the first, so a largest frame in slot 0 ends where slot 1 begins.
    EXPECT_EQ(kImageOffset, u64(kSlotTableOffset));
    EXPECT_EQ(kImageOffset + kFrameBufferSize, u64(kSlotTableOffset + kSlotEntrySize));

    // The same fresh state seen through the calls: no flag is raised and no frame is waiting.
    EXPECT_FALSE(channel->settingFlagFps());
    EXPECT_FALSE(channel->getProcReady());
    EXPECT_FALSE(takeAny(*channel));
}

// Ring operations: 'A' adds the next frame, 'R' adds a frame that must be refused, 'G' takes
// a frame that must be frame <digit>, 'E' expects an empty ring, 'S' stops the camera.
struct RingCase {
    // Becomes part of the generated test name, so it has to be unique within the suite and made of
    // letters and digits.
    const char* name;
    // Digits count the 'A' steps from 0; 'R' uses up no number. In "AASEA2E" frames 0 and 1 fill
    // the ring, the stop discards them, the next add is frame 2, and that is the one that must
    // come out.
    const char* steps;
};

class RingSequenceTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingSequenceTest, FramesComeOutOldestFirstWithTheirOwnFields)
{
    TestChannel test;
    // The event has to exist before the channel opens. Otherwise the first 'S' step would merely
    // open the event and return false, as the service event test shows.
    auto event = CameraEvent::create(test.names());
    auto channel = openChannel(test);
    ASSERT_TRUE(event && channel);

    int nextId = 0;
    for (const char* step = GetParam().steps; *step; ++step) {
        // Adds the step's position and letter to each failure message, since many steps share the
        // same assertion lines.
        SCOPED_TRACE(std::string("step ") + std::to_string(step - GetParam().steps) + " '" + *step + "'");
        switch (*step) {
        case 'A':
            EXPECT_TRUE(add(*channel, makeFrame(nextId++)));
            break;
        case 'R':
            EXPECT_FALSE(add(*channel, makeFrame(99)));
            break;
        case 'E':
            EXPECT_FALSE(takeAny(*channel));
            break;
        case 'S':
            EXPECT_TRUE(channel->stopCamera());
            break;
        default:
            // Any other character is taken as a single digit, so a sequence can name frames 0 to 9
            // and no more.
            expectFrame(*channel, makeFrame(*step - '0'));
        }
    }
}

// The wrap-around case passes three single frames through before it first fills the ring. An odd
// number of moves makes a two-slot ring begin that fill at its second slot, and the refused add
// later checks that fullness is still noticed there.
INSTANTIATE_TEST_SUITE_P(Sequences, RingSequenceTest,
                         ::testing::Values(RingCase{"TwoStoredThirdRefused", "AAR01E"},
                                           RingCase{"AddReadAddAddReadRead", "A0AA12E"},
                                           RingCase{"WrapsAroundBothSlots", "A0A1A2AA34AAR56E"},
                                           RingCase{"StopEmptiesAFullRing", "AASEA2E"},
                                           RingCase{"StopEmptiesAPartlyFilledRing", "AASEAA23E"},
                                           RingCase{"EmptyRingStaysUsable", "EEA0E"}),
                         [](const auto& info) { return info.param.name; });

TEST(FrameChannelTest, FrameSizeLimitIsTheImageBuffer)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);

    // The buffer really holds the extra byte, so the length passed below is true and the refusal
    // can come from the limit alone.
    std::vector<uint8_t> big(kFrameBufferSize + 1, 7);
    EXPECT_FALSE(channel->addImage(big.data(), kFrameBufferSize + 1, 1, 1, 1));
    EXPECT_FALSE(takeAny(*channel));
    // The largest frame fits in either slot.
    const Frame largest = makeFrame(1, 1024, 1202);
    ASSERT_EQ(kFrameBufferSize, largest.pixels.size());
    ASSERT_TRUE(add(*channel, largest));
    ASSERT_TRUE(add(*channel, largest));
    expectFrame(*channel, largest);
    expectFrame(*channel, largest);
}

// The frozen clock needs more than 32 bits, so the expected stamp also shows that the full 64-bit
// value travels through the slot.
TEST(FrameChannelTest, TimestampZeroIsReplacedByTheCurrentTime)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);

    Frame frame = makeFrame(3);
    frame.timestamp = 0;
    ASSERT_TRUE(add(*channel, frame));
    frame.timestamp = kNow;
    expectFrame(*channel, frame);
}

// Refusals have to come before any change to the ring: after the bad adds it must be empty, and
// after the bad takes the one stored frame must still be there, complete.
TEST(FrameChannelTest, BadArgumentsAreRefusedAndLeaveTheRingAlone)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    const Frame frame = makeFrame(1);
    const uint8_t* pixels = frame.pixels.data();
    const uint64_t length = frame.pixels.size();

    EXPECT_FALSE(channel->addImage(nullptr, length, 4, 4, 1));
    EXPECT_FALSE(channel->addImage(pixels, length, -1, 4, 1));
    EXPECT_FALSE(channel->addImage(pixels, length, 4, -1, 1));
    // The largest 64-bit length, with just 60 bytes behind the pointer. It checks that a huge
    // value is turned away before anything is copied and does not wrap in a size calculation.
    EXPECT_FALSE(channel->addImage(pixels, ~0ull, 4, 4, 1));
    EXPECT_FALSE(takeAny(*channel));

    ASSERT_TRUE(add(*channel, frame));
    std::vector<uint8_t> buffer(kFrameBufferSize);
    uint64_t outLength = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    // Each call leaves out one output pointer while a frame is waiting. Had any of them advanced
    // the ring before checking its arguments, the final expectFrame would find nothing.
    EXPECT_FALSE(channel->getImage(nullptr, &outLength, &width, &height, &timestamp));
    EXPECT_FALSE(channel->getImage(buffer.data(), nullptr, &width, &height, &timestamp));
    EXPECT_FALSE(channel->getImage(buffer.data(), &outLength, nullptr, &height, &timestamp));
    EXPECT_FALSE(channel->getImage(buffer.data(), &outLength, &width, nullptr, &timestamp));
    EXPECT_FALSE(channel->getImage(buffer.data(), &outLength, &width, &height, nullptr));
    expectFrame(*channel, frame);
}

// The two flags are cleared by their readers. getFps clears the changed flag but keeps the value,
// while getProcReady returns the ready flag and resets it, so a second call gives false.
TEST(FrameChannelTest, FlagsAreReadAndClearedAsEachSideExpects)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);

    channel->setFps(1);
    EXPECT_TRUE(channel->settingFlagFps());
    EXPECT_EQ(1, channel->getFps());
    EXPECT_FALSE(channel->settingFlagFps());
    EXPECT_EQ(1, channel->getFps());

    // Any nonzero value counts as ready. Setting 0 afterwards withdraws a flag that nobody has
    // read yet.
    channel->setProcReady(7);
    EXPECT_TRUE(channel->getProcReady());
    EXPECT_FALSE(channel->getProcReady());
    channel->setProcReady(1);
    channel->setProcReady(0);
    EXPECT_FALSE(channel->getProcReady());

    channel->setBackendStatus(-3);
    EXPECT_EQ(-3, channel->backendStatus());
}

TEST(FrameChannelTest, OnlyGuiSideCallsRefreshTheKeepalive)
{
    TestChannel test;
    int64_t clock = 0;
    // The lambda refers to the local clock, so moving that variable moves the channel's time. The
    // variable is declared before the channel and therefore outlives it.
    auto channel = openChannel(test, {[&] { return clock; }, std::chrono::milliseconds(1000)});
    ASSERT_TRUE(channel);
    std::vector<uint8_t> buffer(kFrameBufferSize);
    uint64_t length;
    int width;
    int height;
    int64_t timestamp;
    const Frame frame = makeFrame(1);

    struct Call {
        const char* name;
        bool refreshes;
        std::function<void()> run;
    };
    // Results are ignored on purpose: with no event and an empty ring several of these calls
    // return false, and the GUI ones must refresh the keepalive all the same.
    const std::vector<Call> calls = {
        {"startCamera", true, [&] { channel->startCamera(); }},
        {"stopCamera", true, [&] { channel->stopCamera(); }},
        {"getImage", true, [&] { channel->getImage(buffer.data(), &length, &width, &height, &timestamp); }},
        {"setFps", true, [&] { channel->setFps(3); }},
        {"getProcReady", true, [&] { channel->getProcReady(); }},
        {"addImage", false, [&] { add(*channel, frame); }},
        {"getFps", false, [&] { channel->getFps(); }},
        {"setProcReady", false, [&] { channel->setProcReady(1); }},
        {"setBackendStatus", false, [&] { channel->setBackendStatus(1); }},
        {"cameraStatus", false, [&] { channel->cameraStatus(); }},
    };
    int64_t last = 0;
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // The low half grows by 7 per call and the high half by 1. After the five GUI calls the
        // keepalive is 35; addImage then runs at 42 and must leave 35 in place.
        clock += 0x100000007; // the stored time keeps only the low 32 bits
        call.run();
        if (call.refreshes) {
            last = clock;
        }
        EXPECT_EQ(static_cast<uint32_t>(last), channel->keepalive());
    }
}

// Walks through the handshake with the service. The wanted camera state is written in every case,
// but the call returns true only when the event could be signalled, and a stop empties the ring
// only then.
TEST(FrameChannelTest, CameraRequestsNeedTheServiceEvent)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    const Frame frame = makeFrame(1);

    // No service yet: the request is recorded, but nobody can be told.
    EXPECT_FALSE(channel->startCamera());
    EXPECT_EQ(1, channel->cameraStatus());
    ASSERT_TRUE(add(*channel, frame));
    EXPECT_FALSE(channel->stopCamera());
    EXPECT_EQ(0, channel->cameraStatus());
    expectFrame(*channel, frame); // the ring was left alone

    auto event = CameraEvent::create(test.names());
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->isSet());
    EXPECT_FALSE(channel->startCamera()); // this call opens the event
    EXPECT_FALSE(event->isSet());
    EXPECT_TRUE(channel->startCamera());
    EXPECT_TRUE(event->isSet());
    EXPECT_EQ(1, channel->cameraStatus());

    // This clears the signal so that the next isSet can be credited to stopCamera. The similar
    // event.reset() further down destroys the object instead.
    event->reset();
    ASSERT_TRUE(add(*channel, frame));
    EXPECT_TRUE(channel->stopCamera());
    EXPECT_TRUE(event->isSet());
    EXPECT_EQ(0, channel->cameraStatus());
    EXPECT_FALSE(takeAny(*channel));

    // The service removes its event when it ends.
    event.reset();
    EXPECT_FALSE(CameraEvent::open(test.names()));
}

TEST(FrameChannelTest, AfterAServiceRestartRequestsReachTheNewService)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    auto first = CameraEvent::create(test.names());
    ASSERT_TRUE(first);
    // The first call opens the event and the second signals it, so the loop starts with a channel
    // that holds a working handle.
    EXPECT_FALSE(channel->startCamera());
    EXPECT_TRUE(channel->startCamera());

    // The service ends cleanly (its event goes) or is killed (a new one replaces it).
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "ended");
        // In the killed round the old event object stays alive while its successor is created
        // under the same name. The channel then still holds a handle to the old one and has to
        // notice that it no longer belongs to the name.
        if (!killed)
            first.reset();
        auto next = CameraEvent::create(test.names());
        ASSERT_TRUE(next);
        EXPECT_FALSE(channel->startCamera()); // reopens the event
        EXPECT_FALSE(next->isSet());
        EXPECT_TRUE(channel->startCamera());
        EXPECT_TRUE(next->isSet());
        next->reset();
        EXPECT_TRUE(channel->stopCamera());
        EXPECT_TRUE(next->isSet());
        // The new service plays the old one in the next round.
        first = std::move(next);
    }
}

TEST(FrameChannelTest, RingOperationsFailWhenTheLockStaysTaken)
{
    TestChannel test;
    // Each ring call below waits out the whole timeout, so a short one keeps the test quick.
    auto channel = openChannel(test, testOptions(std::chrono::milliseconds(30)));
    auto event = CameraEvent::create(test.names());
    ASSERT_TRUE(channel && event);
    // The channel was opened before the event existed. Without this the stopCamera call below
    // would return false for want of an event, not because of the lock.
    ASSERT_TRUE(channel->reopenEvent());
    const Frame first = makeFrame(1);
    ASSERT_TRUE(add(*channel, first));

    View<LockBlock> lock(test.names().lock);
    ASSERT_TRUE(lock.data);
    std::promise<void> taken;
    std::promise<void> release;
    // The lock is taken by another thread through a second mapping, and the same thread has to
    // unlock it. Until the join the test uses no fatal assertions: returning while the thread is
    // joinable would end the program.
    std::thread holder([&] {
        pthread_mutex_lock(&lock.data->mutex);
        taken.set_value();
        release.get_future().wait();
        pthread_mutex_unlock(&lock.data->mutex);
    });
    // Waits until the lock is really held; otherwise the add below could win the race and succeed.
    taken.get_future().wait();

    EXPECT_FALSE(add(*channel, makeFrame(2)));
    EXPECT_FALSE(takeAny(*channel));
    EXPECT_TRUE(channel->stopCamera()); // the event is signalled, the ring cannot be emptied

    release.set_value();
    holder.join();
    // Finding the first frame and nothing after it proves both that the timed-out add stored
    // nothing and that the timed-out stop removed nothing.
    expectFrame(*channel, first);
    EXPECT_FALSE(takeAny(*channel));
}

// A process that dies holding the ring lock, after leaving the ring as `corrupt` says.
class DeadHolderTest : public ::testing::TestWithParam<bool> {};

TEST_P(DeadHolderTest, TheOtherSideTakesOverAndFindsAConsistentRing)
{
    const bool corrupt = GetParam();
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    const Frame kept = makeFrame(1);
    ASSERT_TRUE(add(*channel, kept));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        View<LockBlock> lock(test.names().lock);
        View<Region> region(test.names().region);
        // A child that cannot set up the scene exits normally with 1. The parent requires death by
        // SIGKILL, so a failed setup is not mistaken for a dead lock holder.
        if (!lock.data || !region.data || pthread_mutex_lock(&lock.data->mutex) != 0) {
            ::_exit(1);
        }
        if (corrupt) {
            // Half of an update: full, but the indices disagree.
            region.data->full = 1;
            // With two slots, 1 minus the read index is the other slot: read 0 gives write 1. In a
            // full ring the two indices must be equal, so this state contradicts itself.
            region.data->writeIndex = 1 - region.data->readIndex;
        }
        ::raise(SIGKILL);
    }
    const int status = waitForChild(pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    if (corrupt) {
        EXPECT_FALSE(takeAny(*channel)); // the untrustworthy frames are gone
    } else {
        expectFrame(*channel, kept);
    }
    // The lock works again, for this process and for another one.
    ASSERT_TRUE(add(*channel, makeFrame(2)));
    // This child uses the channel it inherited through fork, not one it opened itself. Its frame
    // must queue up behind the one added here.
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        ::_exit(add(*channel, makeFrame(3)) ? 0 : 1);
    }
    const int secondStatus = waitForChild(second);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    expectFrame(*channel, makeFrame(2));
    expectFrame(*channel, makeFrame(3));
}

INSTANTIATE_TEST_SUITE_P(Ring, DeadHolderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LeftHalfUpdated" : "LeftIntact"; });

TEST(FrameChannelTest, ProcessKilledMidStreamLeavesAWorkingChannel)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    int started[2];
    ASSERT_EQ(0, ::pipe(started));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto own = FrameChannel::open(test.names(), {});
        // 1280 * 720 * 3 is 2,764,800 bytes, which fits a slot. Large copies take up most of each
        // round, so the kill is likely to land inside a ring operation.
        std::vector<uint8_t> pixels(1280 * 720 * 3, 0x55);
        for (int i = 0; own && i < 100000; ++i) {
            own->addImage(pixels.data(), pixels.size(), 1280, 720, 0);
            takeAny(*own);
            // Reports after eleven rounds, once, so the parent kills a child that is already
            // streaming.
            if (i == 10 && ::write(started[1], "x", 1) != 1) {
                break;
            }
        }
        ::_exit(0);
    }
    // Once it has copied frames in and out for a while, kill it wherever it is.
    char byte;
    ASSERT_EQ(1, ::read(started[0], &byte, 1));
    ::close(started[0]);
    ::close(started[1]);
    ::kill(pid, SIGKILL);
    // The exit status does not matter here, but the wait does: once it returns, the child can no
    // longer touch the ring.
    waitForChild(pid);

    // The kill may leave zero, one or two frames behind, so two takes with ignored results drain
    // any of these states. The third must find the ring empty.
    takeAny(*channel);
    takeAny(*channel);
    EXPECT_FALSE(takeAny(*channel));
    ASSERT_TRUE(add(*channel, makeFrame(4)));
    ASSERT_TRUE(add(*channel, makeFrame(5)));
    expectFrame(*channel, makeFrame(4));
    expectFrame(*channel, makeFrame(5));
}

TEST(FrameChannelTest, TwoProcessesExchangeFramesInOrder)
{
    TestChannel test;
    auto consumer = openChannel(test);
    ASSERT_TRUE(consumer);
    // Far more frames than the two slots, so the producer meets a full ring unless the consumer
    // keeps pace, and the slots are reused many times.
    constexpr int kFrames = 12;
    constexpr auto kPatience = std::chrono::seconds(20);
    constexpr auto kPoll = std::chrono::milliseconds(1);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The producer attaches on its own, as a separately started service would.
        auto producer = FrameChannel::open(test.names(), {});
        bool ok = producer != nullptr;
        for (int id = 0; ok && id < kFrames; ++id) {
            // Both sides build the frame from the same id, so no expected data has to cross
            // between them. Frame 3 is 643 x 480, 925,920 bytes, with time stamp 1003.
            const Frame frame = makeFrame(id, 640 + id, 480);
            // addImage does not wait for a free slot; it returns false while the ring is full.
            // Repeating the same frame until it is accepted keeps the order and loses none.
            ok = platform::test::waitUntil([&] { return add(*producer, frame); }, kPatience, kPoll);
        }
        ::_exit(ok ? 0 : 1);
    }

    std::vector<uint8_t> buffer(kFrameBufferSize);
    for (int id = 0; id < kFrames; ++id) {
        uint64_t length = 0;
        int width = 0;
        int height = 0;
        int64_t timestamp = 0;
        ASSERT_TRUE(platform::test::waitUntil(
            [&] { return consumer->getImage(buffer.data(), &length, &width, &height, &timestamp); },
            kPatience, kPoll))
            << "frame " << id;
        const Frame expected = makeFrame(id, 640 + id, 480);
        ASSERT_EQ(expected.width, width) << "frame " << id;
        ASSERT_EQ(expected.timestamp, timestamp);
        // Fatal, because the comparison after it reads this many bytes from the expected pixels.
        ASSERT_EQ(expected.pixels.size(), length);
        ASSERT_EQ(0, std::memcmp(buffer.data(), expected.pixels.data(), length));
    }
    const int status = waitForChild(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FrameChannelTest, RegionLivesWhileAnyProcessIsAttached)
{
    TestChannel test;
    auto first = openChannel(test);
    ASSERT_TRUE(first);
    // 9 differs from the starting value, so reading 9 later means the same region survived, and
    // reading the starting value means a new one was made.
    first->setFps(9);
    auto second = openChannel(test);
    ASSERT_TRUE(second);
    EXPECT_EQ(9, second->getFps());

    first.reset();
    // The creator has left, yet the region must stay because the second channel is attached. Who
    // created it makes no difference.
    EXPECT_TRUE(test.regionExists());
    auto third = openChannel(test);
    ASSERT_TRUE(third);
    EXPECT_EQ(9, third->getFps());

    second.reset();
    third.reset();
    EXPECT_FALSE(test.regionExists());
    auto fresh = openChannel(test);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(kInitialFps, fresh->getFps());
}

// An flock belongs to the open file description, which parent and child share after fork. A child
// that released or upgraded the inherited lock would do so for the parent too, and could then
// remove a region still in use.
TEST(FrameChannelTest, ForkedChildLeavingDoesNotDetachTheParent)
{
    TestChannel test;
    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    channel->setFps(9);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        channel.reset(); // runs the full detach in the child
        ::_exit(0);
    }
    // The child's detach has to be finished before the checks below mean anything.
    waitForChild(pid);

    EXPECT_TRUE(test.regionExists());
    auto other = openChannel(test);
    ASSERT_TRUE(other);
    EXPECT_EQ(9, other->getFps());
}

// Whatever is found under the region's name with nobody attached is replaced by a fresh region.
struct Leftover {
    const char* name;
    // Runs before the channel is opened and must leave nobody attached when it returns; a live
    // holder would make the open join the region instead of replacing it.
    std::function<void(const TestChannel&)> make;
};

class LeftoverTest : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverTest, IsReplacedByAFreshPrivateRegion)
{
    TestChannel test;
    GetParam().make(test);

    auto channel = openChannel(test);
    ASSERT_TRUE(channel);
    EXPECT_EQ(kInitialFps, channel->getFps());
    EXPECT_FALSE(channel->getProcReady());
    EXPECT_FALSE(takeAny(*channel));
    ASSERT_TRUE(add(*channel, makeFrame(1)));
    expectFrame(*channel, makeFrame(1));
    // The calls above would also work on an object with loose permissions, so the object itself is
    // checked for privacy and size. The temporary descriptor lives until the end of this
    // statement.
    EXPECT_TRUE(isPrivateObject(openSharedObject(test.names().region).get(), sizeof(Region)));
}

void makeObject(const std::string& name, size_t size, mode_t mode, uint8_t fill)
{
    // The umask trims the mode given to shm_open, for example 0666 to 0644 under umask 022, so
    // fchmod sets it again exactly.
    UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, mode));
    ASSERT_TRUE(fd);
    ::fchmod(fd.get(), mode);
    ASSERT_EQ(0, ::ftruncate(fd.get(), static_cast<off_t>(size)));
    std::vector<uint8_t> bytes(size, fill);
    ASSERT_EQ(static_cast<ssize_t>(size), ::write(fd.get(), bytes.data(), size));
}

INSTANTIATE_TEST_SUITE_P(
    Region, LeftoverTest,
    ::testing::Values(
        Leftover{"FromAProcessThatDied",
                 [](const TestChannel& test) {
                     // The child ends through _exit, so its channel never detaches. The region
                     // stays behind with 9 fps, the ready flag and one 1 x 1 frame in it, none of
                     // which may show up in the fresh channel.
                     const pid_t pid = ::fork();
                     if (pid == 0) {
                         auto dying = FrameChannel::open(test.names(), {});
                         if (dying) {
                             dying->setFps(9);
                             dying->setProcReady(1);
                             dying->addImage("abc", 3, 1, 1, 1);
                         }
                         ::_exit(dying ? 0 : 1);
                     }
                     waitForChild(pid);
                     ASSERT_TRUE(test.regionExists());
                 }},
        Leftover{"ForeignContents",
                 [](const TestChannel& test) {
                     // Size and mode are right, so the contents alone give this object away. The
                     // lock block is filled as well, because a mutex made of such bytes could not
                     // be used.
                     makeObject(test.names().region, sizeof(Region), 0600, 0xAB);
                     makeObject(test.names().lock, sizeof(LockBlock), 0600, 0xAB);
                 }},
        Leftover{"WrongSize", [](const TestChannel& test) { makeObject(test.names().region, 100, 0600, 0); }},
        Leftover{"OpenToOthers",
                 [](const TestChannel& test) { makeObject(test.names().region, sizeof(Region), 0666, 0); }}),
    [](const auto& info) { return info.param.name; });

// Runs `body` in a child process and gives its exit status, or nothing when it has not ended
// within the limit (it is killed then): a hang must fail the test, not stall the run.
std::optional<int> runInChild(const std::function<int()>& body)
{
    // Assertion failures recorded in the child do not reach the parent's test result, so the body
    // has to report through its return value.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    // A failed fork takes this branch at once without waiting and yields nothing. Otherwise the
    // child is polled, so the limit can run out while it is still going.
    if (pid < 0 || platform::test::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                             std::chrono::seconds(10))) {
        return pid < 0 ? std::nullopt : std::optional<int>(status);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

// Something under one of the channel's names that is not a channel object of ours, or too few
// file descriptors left for the channel's objects.
struct Obstacle {
    const char* name;
    std::function<void(const TestChannel&)> make;
    // Applied inside the child, since a lowered limit would otherwise stay with the test process
    // and hamper the tests that follow.
    bool fewDescriptors = false;
};

// Leaves room for the creation lock file and one object, not for both objects.
void limitDescriptors()
{
    // dup returns the lowest free descriptor, which is then given back. If that is 7, the limit
    // becomes 9, so 7 and 8 can still be opened and a third open fails.
    const int firstFree = ::dup(0);
    ::close(firstFree);
    const rlimit limit{static_cast<rlim_t>(firstFree + 2), static_cast<rlim_t>(firstFree + 2)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

class ObstacleTest : public ::testing::TestWithParam<Obstacle> {};

TEST_P(ObstacleTest, OpeningFailsAtOnceWithAReason)
{
    TestChannel test;
    // Objects of another type or owner, which the channel's own clean-up leaves alone.
    struct RemoveNodes {
        // Declared after the test channel and so destroyed before it. Being a destructor, the
        // removal also runs on the early return for a skipped or failed setup.
        const ChannelNames& names;
        ~RemoveNodes()
        {
            for (const std::string& name : {names.region, names.lock}) {
                // Usually just one of the two names exists, and a missing one is no failure here.
                // The removal copes with an empty directory as well as a fifo.
                std::error_code ignored;
                std::filesystem::remove("/dev/shm" + name, ignored);
            }
        }
    } removeNodes{test.names()};
    GetParam().make(test);
    // Skipping or failing inside the setup function returns from that function alone, so the test
    // has to stop itself here.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }

    // The open runs in a child because opening something like a fifo may block forever, and
    // because the descriptor limit must not outlast the case.
    const std::optional<int> status = runInChild([&] {
        if (GetParam().fewDescriptors) {
            limitDescriptors();
        }
        std::string error;
        auto channel = FrameChannel::open(test.names(), {}, &error);
        // Failing is not enough: the error text must be filled in as well.
        return !channel && !error.empty() ? 0 : 1;
    });
    ASSERT_TRUE(status) << "the open did not return";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the open did not fail";
}

void makeNode(const std::string& name, mode_t type)
{
    // On Linux, shared memory names appear as files in this directory. The names begin with a
    // slash, so plain joining gives the path.
    const std::string path = "/dev/shm" + name;
    ASSERT_EQ(0, type == S_IFDIR ? ::mkdir(path.c_str(), 0700) : ::mknod(path.c_str(), type | 0600, 0))
        << path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ObstacleTest,
    ::testing::Values(
        Obstacle{"RegionNameIsADirectory", [](const TestChannel& t) { makeNode(t.names().region, S_IFDIR); }},
        Obstacle{"RegionNameIsAFifo", [](const TestChannel& t) { makeNode(t.names().region, S_IFIFO); }},
        Obstacle{"LockNameIsADirectory", [](const TestChannel& t) { makeNode(t.names().lock, S_IFDIR); }},
        Obstacle{"RegionOfAnotherUser",
                 [](const TestChannel& t) {
                     if (::geteuid() != 0) {
                         GTEST_SKIP() << "only root can give an object away";
                     }
                     // The size is right, so the case does not depend on a wrong size being
                     // noticed. Ownership changes last, after the object has been filled.
                     makeObject(t.names().region, sizeof(Region), 0644, 0);
                     ASSERT_EQ(0, ::chown(("/dev/shm" + t.names().region).c_str(), 65534, 65534));
                 }},
        Obstacle{"TooFewFileDescriptors", [](const TestChannel&) {}, true}),
    [](const auto& info) { return info.param.name; });

TEST(FrameChannelTest, ProgramsWithTheirOwnRuntimeDirectoryGetTheirOwnChannel)
{
    // Checks that the three names share one tail. With suffix "-x" the region is
    // "/TaCameraLumo-1000-x", the tail is "-1000-x", and event and lock must end in the same way.
    const auto region = [](const char* suffix, const std::string& runtimeDir) {
        const ChannelNames names = ChannelNames::forUser(1000, suffix, runtimeDir);
        const std::string tail = names.region.substr(std::strlen("/TaCameraLumo"));
        EXPECT_EQ("/TaCameraLumoEvent1" + tail, names.event);
        EXPECT_EQ("/TaCameraLumoMutex1" + tail, names.lock);
        return names.region;
    };
    // The user's session keeps the usual names, and a chosen suffix stays as chosen.
    EXPECT_EQ("/TaCameraLumo-1000", region("", "/run/user/1000"));
    EXPECT_EQ("/TaCameraLumo-1000-x", region("-x", "/tmp/lumo-cost.1"));
    // Two programs in private sessions of one user (a measurement beside the user's own) never
    // share a channel; the program and its service, with the same directory, always do.
    const std::string first = region("", "/tmp/lumo-cost.1");
    // Only the start is fixed, because the rest is derived from the directory. The checks below
    // ask that it differs between directories and is repeatable for one.
    EXPECT_EQ(0u, first.rfind("/TaCameraLumo-1000-", 0)) << first;
    EXPECT_NE(first, region("", "/tmp/lumo-cost.2"));
    EXPECT_NE(first, region("", "/run/user/1000"));
    EXPECT_EQ(first, region("", "/tmp/lumo-cost.1"));
}

TEST(FrameChannelTest, NamesComeFromTheEnvironment)
{
    platform::test::ScopedRuntimeDir runtime;
    // Covers the punctuation a suffix may contain: hyphen, underscore and dot.
    platform::test::ScopedEnv suffix("TAVRIN_FRAMEPOST_NAME", "-ok_1.x");
    ChannelNames names;
    std::string error;
    ASSERT_TRUE(ChannelNames::fromEnvironment(&names, &error));
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ("/TaCameraLumo-" + uid + "-ok_1.x", names.region);
    EXPECT_EQ("/TaCameraLumoEvent1-" + uid + "-ok_1.x", names.event);
    EXPECT_EQ(runtime.path() + "/TaCameraLumo-" + uid + "-ok_1.x.lock", names.lockFile);

    // Where other users may write, they could plant the lock file: it goes elsewhere.
    const std::string fallback = "/tmp/tavrinlumo-" + uid;
    // Remembered so that the clean-up removes the fallback directory only if it was not there
    // before. rmdir also refuses a directory with anything in it.
    const bool hadFallback = ::access(fallback.c_str(), F_OK) == 0;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0777), 0);
    ASSERT_TRUE(ChannelNames::fromEnvironment(&names, &error)) << error;
    EXPECT_EQ(fallback + "/TaCameraLumo-" + uid + "-ok_1.x.lock", names.lockFile);
    if (!hadFallback) {
        ::rmdir(fallback.c_str());
    }

    // A slash or a space makes the suffix unacceptable. The same directory state was accepted just
    // above with a good suffix, so the refusal comes from the suffix.
    for (const char* bad : {"/../x", "a b", "x/y"}) {
        platform::test::ScopedEnv badSuffix("TAVRIN_FRAMEPOST_NAME", bad);
        EXPECT_FALSE(ChannelNames::fromEnvironment(&names, &error)) << bad;
    }
}

} // namespace framepost::test
