/*
 * Runs the exported Tacam functions against a channel private to this run: through symbols looked
 * up in the built library, through direct calls in one process, and between two processes joined
 * by fork. The fixture sets the object names once, before the first call, because the library
 * settles them when it attaches. The tests then share that one channel and its state, so a test
 * that adds frames also takes them out again and leaves none in the ring for the next.
 */
#include "FramePost.h"

#include "CameraEvent.h"
#include "FrameRegion.h"
#include "TestChannel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace framepost::test {

using namespace framepost;
using framepost::test::TestChannel;

namespace {

// The exported functions attach on first use, so the names are set before any test calls one.
class FramePostTest : public ::testing::Test {
protected:
    // Runs once for the suite, not once per test: an attached process keeps its channel, so new
    // names for a later test would have no effect.
    static void SetUpTestSuite()
    {
        s_channel = new TestChannel;
        s_channel->exportToEnvironment();
    }
    static void TearDownTestSuite()
    {
        delete s_channel;
        s_channel = nullptr;
    }
    static TestChannel* s_channel;
};

TestChannel* FramePostTest::s_channel = nullptr;

using platform::test::waitUntil;

void fillFrame(std::vector<uint8_t>& pixels, int id)
{
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Byte i of frame id is (i * 7 + id) mod 256; byte 40 of frame 3 is 283 - 256 = 27.
        // Consecutive ids differ in every byte, so a stale, repeated or partly overwritten frame
        // fails the comparison.
        pixels[i] = static_cast<uint8_t>(i * 7 + id);
    }
}

} // namespace

TEST_F(FramePostTest, LibraryExportsEveryFunctionByItsPlainName)
{
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here with
    // a dlerror text and not at some later call.
    void* library = ::dlopen(LUMO_APP_DIR "/libFramePost.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << ::dlerror();

    // The header's declarations must have exactly these types, and so the symbols found by name.
    using StartStop = bool (*)();
    using IntGetter = int (*)();
    using IntSetter = void (*)(int);
    using AddImage = bool (*)(const void*, uint64_t, int, int, int64_t);
    using GetImage = bool (*)(void*, uint64_t*, int*, int*, int64_t*);
    using Keepalive = uint32_t (*)();
    using DebugLog = void (*)(const char*);
    static_assert(std::is_same_v<decltype(&TacamStartCamera), StartStop>);
    static_assert(std::is_same_v<decltype(&TacamStopCamera), StartStop>);
    static_assert(std::is_same_v<decltype(&TacamCameraStatus), IntGetter>);
    static_assert(std::is_same_v<decltype(&TacamGetBackendStatus), IntGetter>);
    static_assert(std::is_same_v<decltype(&TacamSetBackendStatus), IntSetter>);
    static_assert(std::is_same_v<decltype(&TacamAddImage), AddImage>);
    static_assert(std::is_same_v<decltype(&TacamGetImage), GetImage>);
    static_assert(std::is_same_v<decltype(&TacamSettingFlagFPS), StartStop>);
    static_assert(std::is_same_v<decltype(&TacamGetFPS), IntGetter>);
    static_assert(std::is_same_v<decltype(&TacamSetFPS), IntSetter>);
    static_assert(std::is_same_v<decltype(&TacamGetProcReady), StartStop>);
    static_assert(std::is_same_v<decltype(&TacamSetProcReady), IntSetter>);
    static_assert(std::is_same_v<decltype(&TacamGetKeepaliveTS), Keepalive>);
    static_assert(std::is_same_v<decltype(&TacamDebugLog), DebugLog>);

    for (const char* name :
         {"TacamStartCamera", "TacamStopCamera", "TacamCameraStatus", "TacamGetBackendStatus",
          "TacamSetBackendStatus", "TacamAddImage", "TacamGetImage", "TacamSettingFlagFPS", "TacamGetFPS",
          "TacamSetFPS", "TacamGetProcReady", "TacamSetProcReady", "TacamGetKeepaliveTS", "TacamDebugLog"}) {
        // The lookup uses the unmangled name, so a function that lost its C linkage or its default
        // visibility would come back as null.
        EXPECT_NE(nullptr, ::dlsym(library, name)) << name;
    }

    // Called through the resolved addresses, they reach the channel.
    auto setFps = reinterpret_cast<IntSetter>(::dlsym(library, "TacamSetFPS"));
    auto getFps = reinterpret_cast<IntGetter>(::dlsym(library, "TacamGetFPS"));
    auto addImage = reinterpret_cast<AddImage>(::dlsym(library, "TacamAddImage"));
    auto getImage = reinterpret_cast<GetImage>(::dlsym(library, "TacamGetImage"));
    setFps(12);
    // 12 differs from kInitialFps (5), which TacamGetFPS also returns without a channel, so this
    // passes only if the value was really stored.
    EXPECT_EQ(12, getFps());
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // A 2 x 1 frame of 3 bytes per pixel is 6 bytes, the size of the array. The timestamp 77 is
    // not 0, so it has to come back unchanged and not be replaced by the current time.
    ASSERT_TRUE(addImage(pixels, sizeof pixels, 2, 1, 77));
    std::vector<uint8_t> buffer(kFrameBufferSize);
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    ASSERT_TRUE(getImage(buffer.data(), &length, &width, &height, &timestamp));
    EXPECT_EQ(sizeof pixels, length);
    EXPECT_EQ(2, width);
    EXPECT_EQ(1, height);
    EXPECT_EQ(77, timestamp);
    EXPECT_EQ(0, std::memcmp(pixels, buffer.data(), sizeof pixels));
    ::dlclose(library);
}

TEST_F(FramePostTest, KeepaliveAndTimestampsUseTheCalendarClock)
{
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    TacamSetFPS(5);
    const uint8_t pixel[3] = {9, 9, 9};
    // Timestamp 0 asks the channel to stamp the frame itself. The stamp must land between two
    // readings of time(), which also fixes the unit: a value in milliseconds would lie far above
    // the upper bound.
    ASSERT_TRUE(TacamAddImage(pixel, 3, 1, 1, 0));
    uint8_t buffer[16];
    uint64_t length = 0;
    int width = 0;
    int height = 0;
    int64_t timestamp = 0;
    ASSERT_TRUE(TacamGetImage(buffer, &length, &width, &height, &timestamp));
    const auto after = static_cast<uint32_t>(std::time(nullptr));

    EXPECT_GE(TacamGetKeepaliveTS(), before);
    EXPECT_LE(TacamGetKeepaliveTS(), after);
    EXPECT_GE(timestamp, before);
    EXPECT_LE(timestamp, after);
}

TEST_F(FramePostTest, DebugLogWritesAMarkedLine)
{
    ::testing::internal::CaptureStdout();
    TacamDebugLog("camera opened");
    // Null must print nothing; the expected text below holds the first line alone.
    TacamDebugLog(nullptr);
    EXPECT_EQ("@@@@ camera opened\n", ::testing::internal::GetCapturedStdout());
}

// The whole conversation between a service process and the GUI through the exported calls.
TEST_F(FramePostTest, ServiceAndGuiProcessesExchangeFrames)
{
    // Eight frames through two slots force the slots to be reused, and the sender to wait whenever
    // the reader falls behind.
    constexpr int kFrames = 8;
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    TacamGetProcReady(); // attach here first, so the service below is a second user

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit status, since a gtest failure recorded in its copy of the
    // process would not reach the parent. Every step is chained through ok, so the first failure
    // skips the rest and ends in exit code 1.
    if (pid == 0) {
        // Service: announce itself, wait for the camera request, then deliver frames.
        auto event = CameraEvent::create(s_channel->names());
        TacamSetProcReady(1);
        bool ok = event && waitUntil([] { return TacamCameraStatus() == 1; });
        if (ok) {
            // Clears whatever was signalled up to now, so that the isSet check at the end needs a
            // signal raised after this point.
            event->reset();
            // Waits for the GUI's own rate: 2 is neither the initial 5 nor a value set by the
            // other tests, so an old setting cannot pass for it.
            ok = waitUntil([] { return TacamSettingFlagFPS() && TacamGetFPS() == 2; });
        }
        std::vector<uint8_t> pixels(kWidth * kHeight * 3);
        for (int id = 0; ok && id < kFrames; ++id) {
            fillFrame(pixels, id);
            // A refused add is repeated with the same frame; moving on to the next id would leave
            // a gap that the GUI side detects.
            ok = waitUntil([&] { return TacamAddImage(pixels.data(), pixels.size(), kWidth, kHeight, 0); });
        }
        // The GUI stops the camera only after its last frame, so waiting for status 0 keeps the
        // service alive until the exchange is over.
        ok = ok && waitUntil([] { return TacamCameraStatus() == 0; }) && event->isSet();
        ::_exit(ok ? 0 : 1);
    }

    // GUI: wait for the service, ask for the camera (the first call may only find the event).
    ASSERT_TRUE(waitUntil([] { return TacamGetProcReady(); }));
    // Retried because a TacamStartCamera call that has to attach first reports false even when it
    // succeeds in attaching.
    ASSERT_TRUE(waitUntil([] { return TacamStartCamera(); }));
    TacamSetFPS(2);
    std::vector<uint8_t> buffer(kFrameBufferSize);
    std::vector<uint8_t> expected(kWidth * kHeight * 3);
    for (int id = 0; id < kFrames; ++id) {
        uint64_t length = 0;
        int width = 0;
        int height = 0;
        int64_t timestamp = 0;
        // False also means that no frame has arrived yet, so the call is polled; an ASSERT on a
        // single call would depend on timing.
        ASSERT_TRUE(waitUntil([&] {
            return TacamGetImage(buffer.data(), &length, &width, &height, &timestamp);
        })) << "frame "
            << id;
        // The expected pixels are rebuilt from the loop's id, so frames must arrive complete, in
        // order, and with none lost or repeated.
        fillFrame(expected, id);
        ASSERT_EQ(expected.size(), length);
        ASSERT_EQ(kWidth, width);
        ASSERT_EQ(kHeight, height);
        EXPECT_GT(timestamp, 0);
        ASSERT_EQ(0, std::memcmp(expected.data(), buffer.data(), length)) << "frame " << id;
    }
    // Has to precede waitpid: the child is waiting for this request before it exits.
    EXPECT_TRUE(TacamStopCamera());

    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // WIFEXITED comes first because the exit code means something only after a normal exit; a
    // child killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace framepost::test
