/*
 * Runs the capture loop of ImageCapturer on the test's own thread against a fake camera channel, a
 * fake service process and a simulated clock, so a minute of capture costs no real waiting. The
 * loop's sleeps advance the clock, and each sleep calls a hook in which a test changes the camera,
 * the context or the stop request at a chosen moment. Both fakes read the same clock, so readiness
 * and the end of the service fall at exact simulated times. Afterwards the tests compare the
 * fakes' counters, the signals counted by the fixture and the results left in the queue.
 */
#include "ImageCapturer.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <functional>
#include <map>

namespace monitor::test {

namespace {

// Simulated time: sleeping moves it; a hook may request stop at a chosen moment.
class SimulatedTime : public CaptureTime {
public:
    // Follows the same counter in whole seconds: m_ms = 2500 gives 1'700'000'002.
    int64_t wallSeconds() override { return 1'700'000'000 + m_ms / 1000; }
    int64_t nowMs() override { return m_ms; }
    void sleepMs(int ms) override
    {
        // The time moves before the hook runs, so the hook sees the moment at which the sleeper
        // wakes.
        m_ms += ms;
        if (onSleep)
            onSleep(m_ms);
    }
    int64_t m_ms = 0;
    std::function<void(int64_t)> onSleep;
};

// A channel whose service becomes ready, opens the camera and hands out frames as told.
class FakeChannel : public CaptureChannel {
public:
    explicit FakeChannel(SimulatedTime& time) : m_time(time) {}

    bool procReady() override { return m_time.m_ms >= readyAtMs; }
    // The call is counted before it is judged: with refusedStarts = 2, calls 1 and 2 return false
    // and call 3 returns true.
    bool startCamera() override { return ++starts > refusedStarts; }
    bool stopCamera() override { return ++stops, true; }
    // The back end reports nothing before the service has taken the request.
    int backendStatus() override { return starts > refusedStarts ? status : 0; }
    bool getImage(void* destination, uint64_t* length, int* width, int* height, int64_t*) override
    {
        // An empty picture stands for a camera without a frame; the output arguments then stay
        // untouched.
        if (frame.empty())
            return false;
        // total() counts pixels, so three times that is the size in bytes of an 8-bit BGR picture:
        // 921600 for 640 x 480. A single copy needs the rows to lie without gaps, as they do in a
        // newly created Mat.
        std::memcpy(destination, frame.data, frame.total() * 3);
        *length = frame.total() * 3;
        *width = frame.cols;
        *height = frame.rows;
        return true;
    }
    void setFps(int value) override { fps = value; }

    SimulatedTime& m_time;
    int64_t readyAtMs = 0;
    int refusedStarts = 0; // a fresh service: the first calls only reopen the handles
    int status = 1;
    cv::Mat frame;
    int starts = 0;
    int stops = 0;
    int fps = 0;
};

// A service that runs until stopped, or until endsAtMs of simulated time when that is set.
class FakeService : public platform::ChildProcess {
public:
    explicit FakeService(SimulatedTime& time) : m_time(time) {}

    bool start(const std::vector<std::string>& argv, const platform::StartOptions& options) override
    {
        ++starts;
        lastEnvironment = options.environment;
        startTimes.push_back(m_time.m_ms);
        // at() throws on an empty command line, so begin() + 1 below is a valid position.
        lastProgram = argv.at(0);
        lastArguments.assign(argv.begin() + 1, argv.end());
        m_running = true;
        return true;
    }
    void stop() override
    {
        // Asking running() instead of m_running lets a service whose end time has passed count as
        // ended, not as killed.
        if (running())
            ++kills;
        m_running = false;
    }
    bool running() override
    {
        // The end is noticed only when somebody asks. It is then used up, so a service started
        // afterwards runs until it is stopped.
        if (endsAtMs >= 0 && m_time.m_ms >= endsAtMs) {
            m_running = false;
            endsAtMs = -1;
        }
        return m_running;
    }

    SimulatedTime& m_time;
    int64_t endsAtMs = -1;
    int starts = 0;
    int kills = 0;
    bool m_running = false;
    std::vector<int64_t> startTimes;
    std::string lastProgram;
    std::vector<std::string> lastArguments;
    std::map<std::string, std::string> lastEnvironment;
};

// Random pixels over all levels 0 to 255 (the upper bound is exclusive), which neither the covered
// nor the dark check rejects. The fixed seed gives the same picture in each run.
cv::Mat scene(int width, int height)
{
    cv::Mat frame(height, width, CV_8UC3);
    cv::RNG rng(3);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

class ImageCapturerTest : public ::testing::Test {
protected:
    ImageCapturerTest()
    {
        // The bare pointers are taken before the moves, which leave the owners empty. From then on
        // the parts own the fakes, and the pointers serve only to steer and inspect them.
        auto timeOwned = std::make_unique<SimulatedTime>();
        time = timeOwned.get();
        auto channelOwned = std::make_unique<FakeChannel>(*time);
        channel = channelOwned.get();
        auto serviceOwned = std::make_unique<FakeService>(*time);
        service = serviceOwned.get();

        ImageCapturer::Parts parts;
        parts.channel = std::move(channelOwned);
        parts.service = std::move(serviceOwned);
        parts.time = std::move(timeOwned);
        // Takes the place of the real analysis: it notes the size of the frame it was handed and
        // marks the result, so a test can tell that it ran.
        parts.analyze = [this](const cv::Mat& frame, FrameResult& result) {
            analysedSizes.push_back(frame.size());
            result.selectedHead = 0;
        };
        parts.serviceProgram = "/app/CamSentry";
        parts.shutterPicture = LUMO_APP_DIR "/shelterOff.png";
        capturer = std::make_unique<ImageCapturer>(context, queue, std::move(parts));
        // Connected without a receiver object, the lambdas run directly in the emitting thread.
        // That is the test's thread here, so plain counters are enough.
        QObject::connect(capturer.get(), &ImageCapturer::sigImageCaptured, [this] { ++captured; });
        QObject::connect(capturer.get(), &ImageCapturer::sigCameraOpened, [this] { ++opened; });
        QObject::connect(capturer.get(), &ImageCapturer::sigCameraOpenFailed, [this] { ++openFailed; });
        QObject::connect(capturer.get(), &ImageCapturer::sigCameraInUse,
                         [this](bool inUse) { inUseReports.push_back(inUse); });
    }

    // Runs before the members are destroyed, so the stop request is already set when the capturer
    // goes.
    ~ImageCapturerTest() override { context.captureStopRequested = true; }

    // The argument is a moment on the simulated clock, not a duration. The clock is not set back
    // between calls, so a second run has to add the time already reached. The hook replaces one
    // set earlier.
    void runFor(int64_t ms)
    {
        time->onSleep = [this, ms](int64_t now) {
            if (now >= ms)
                context.captureStopRequested = true;
        };
        capturer->captureLoop();
    }

    // Empties the queue, so a later call returns only what has arrived since.
    std::vector<FrameResult> drain()
    {
        std::vector<FrameResult> results;
        FrameResult r;
        while (queue.tryPop(r))
            results.push_back(r);
        return results;
    }

    // The capturer is built on these two. Members are destroyed in reverse order, so it is gone
    // before they are.
    AnalysisContext context;
    ResultQueue queue;
    SimulatedTime* time = nullptr;
    FakeChannel* channel = nullptr;
    FakeService* service = nullptr;
    std::unique_ptr<ImageCapturer> capturer;
    std::vector<cv::Size> analysedSizes;
    int captured = 0;
    int opened = 0;
    int openFailed = 0;
    std::vector<bool> inUseReports;
};

TEST_F(ImageCapturerTest, AnalysesOneNormalisedFramePerSecond)
{
    channel->frame = scene(1280, 720);
    runFor(10'000);
    EXPECT_EQ(service->starts, 1);
    EXPECT_EQ(service->lastProgram, "/app/CamSentry");
    EXPECT_EQ(service->lastArguments, std::vector<std::string>{"-debug"});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(context.cameraOpen);
    EXPECT_EQ(channel->fps, 1);
    const std::vector<FrameResult> results = drain();
    // Ten seconds at one frame per second, with one frame of slack either way for the start and
    // the end.
    EXPECT_GE(results.size(), 9u);
    EXPECT_LE(results.size(), 11u);
    EXPECT_EQ(captured, static_cast<int>(results.size()));
    for (const cv::Size& s : analysedSizes)
        EXPECT_EQ(s, cv::Size(640, 480));
    EXPECT_EQ(results.front().status, 0);
    EXPECT_EQ(results.front().selectedHead, 0);
    EXPECT_EQ(service->kills, 1); // the pass ends with the service
}

TEST_F(ImageCapturerTest, PostureGuideTakesFiveFramesPerSecond)
{
    context.postureGuideMode = true;
    channel->frame = scene(640, 480);
    runFor(2'000);
    EXPECT_EQ(channel->fps, 5);
    // Two seconds at five frames per second give about ten results.
    EXPECT_GE(drain().size(), 9u);
}

TEST_F(ImageCapturerTest, CoveredCameraReportsEverySecondWithoutRestarting)
{
    channel->frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(0));
    // More than four times the 7-second silence limit, so a single start shows that covered frames
    // count as a sign of life.
    runFor(30'000);
    EXPECT_EQ(service->starts, 1);
    EXPECT_TRUE(analysedSizes.empty());
    const std::vector<FrameResult> results = drain();
    ASSERT_GE(results.size(), 29u);
    for (const FrameResult& r : results) {
        EXPECT_EQ(r.status, frame_status::kCovered);
        EXPECT_TRUE(r.frame.empty());
    }
}

TEST_F(ImageCapturerTest, CameraThatNeverOpensFailsOnceAndRestartsTheService)
{
    channel->status = 0;
    // Long enough for a restart, so openFailed = 1 shows that the failure is not reported again in
    // the next pass.
    runFor(20'000);
    EXPECT_EQ(openFailed, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(context.cameraOpenFailed);
    EXPECT_FALSE(context.cameraOpen);
    EXPECT_GE(service->starts, 2); // restarted after 7 seconds without frames
    EXPECT_GE(channel->stops, 1);
}

TEST_F(ImageCapturerTest, RefusedCameraStartIsRepeatedUntilTheServiceTakesIt)
{
    channel->refusedStarts = 2;
    channel->frame = scene(1280, 720);
    runFor(5'000);
    // Two refusals and one acceptance; a higher count would mean that a camera already taken was
    // requested again.
    EXPECT_EQ(channel->starts, 3);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openFailed, 0);
    EXPECT_FALSE(drain().empty());
}

TEST_F(ImageCapturerTest, MistypedFramesAreDroppedAndEventuallyRestart)
{
    // A lit scene whose probe patches carry the green of NV12 bytes read as B, G, R.
    channel->frame = scene(640, 480);
    // Each patch is a view into the frame, so setTo changes the frame itself. At 640 x 480 the
    // frame already has the normalised size, and the patches stay where they are.
    for (const cv::Rect& patch :
         {cv::Rect(416, 160, 10, 10), cv::Rect(213, 310, 10, 10), cv::Rect(416, 310, 10, 10)})
        channel->frame(patch).setTo(cv::Scalar(0, 250, 0));
    runFor(12'000); // 8 s without a usable frame, 2 s of shutdown, then a new pass
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(service->starts, 2);
}

TEST_F(ImageCapturerTest, ServiceThatEndsIsStartedAgainAtOnce)
{
    channel->frame = scene(1280, 720);
    service->endsAtMs = 3'000;
    runFor(6'000);
    ASSERT_EQ(service->starts, 2);
    // Noticed at the next frame, long before the 7-second watchdog.
    EXPECT_LE(service->startTimes[1], 3'000 + 1'000);
    EXPECT_EQ(service->kills, 1); // only the second one was still there to stop
    EXPECT_GE(drain().size(), 4u);
}

TEST_F(ImageCapturerTest, ServiceThatEndsBeforeItIsReadyIsStartedAgain)
{
    channel->frame = scene(1280, 720);
    channel->readyAtMs = 4'000;
    // The service ends 3 seconds before the channel is ready, so the end falls into the wait for
    // readiness and not into the frame loop.
    service->endsAtMs = 1'000;
    runFor(8'000);
    ASSERT_GE(service->starts, 2);
    EXPECT_LE(service->startTimes[1], 1'000 + 1'000);
    EXPECT_FALSE(drain().empty());
}

TEST_F(ImageCapturerTest, StopWhileWaitingForTheServiceKillsIt)
{
    channel->readyAtMs = 1'000'000;
    runFor(3'000);
    // The stop comes at 3000 ms; the 500 ms of slack allow for the sleep in progress.
    EXPECT_LE(time->m_ms, 3'500);
    EXPECT_EQ(service->kills, 1);
    EXPECT_EQ(channel->starts, 0);
}

TEST_F(ImageCapturerTest, ACameraInUseByAnotherProgramIsNoFailureAndNoSilenceToRestartOn)
{
    // Whether the service stepped aside or found the camera busy: status 5 and no frames.
    channel->status = camera_status::kInUseByOtherProgram;
    // The camera stays in use for 60 seconds, far beyond the 7-second limit. The switch to open
    // happens once, since the status no longer differs afterwards.
    time->onSleep = [this](int64_t now) {
        if (now >= 60'000 && channel->status != camera_status::kOpen) {
            channel->status = camera_status::kOpen;
            channel->frame = scene(1280, 720);
        }
        if (now >= 70'000)
            context.captureStopRequested = true;
    };
    capturer->captureLoop();
    EXPECT_EQ(openFailed, 0);
    EXPECT_EQ(service->starts, 1);
    // One report for each change, not one for each poll.
    EXPECT_EQ(inUseReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(opened, 1);
    EXPECT_GE(drain().size(), 8u);
}

TEST_F(ImageCapturerTest, DuringACallTheCameraIsGivenBackAndTakenAgainAfterwards)
{
    channel->frame = scene(1280, 720);
    int startsBeforeCall = 0;
    size_t resultsBeforeEnd = 0;
    // The hook refers to local variables, so the loop has to run within this test body.
    time->onSleep = [&](int64_t now) {
        if (now >= 3'000 && now < 60'000 && !context.cameraHeldForCall) {
            startsBeforeCall = channel->starts;
            // Results from before the call are thrown away, so the count taken at 60 seconds
            // covers only the time the camera was held.
            drain();
            context.cameraHeldForCall = true;
        }
        if (now >= 60'000 && context.cameraHeldForCall) {
            resultsBeforeEnd = drain().size();
            context.cameraHeldForCall = false;
        }
        if (now >= 65'000)
            context.captureStopRequested = true;
    };
    capturer->captureLoop();
    EXPECT_EQ(resultsBeforeEnd, 0u) << "no frames are taken while held";
    EXPECT_EQ(channel->stops, 2); // the release for the call, then the end of capture
    EXPECT_EQ(channel->starts, startsBeforeCall + 1);
    EXPECT_EQ(service->starts, 1);
    EXPECT_EQ(openFailed, 0);
    EXPECT_GE(drain().size(), 3u);
}

TEST_F(ImageCapturerTest, TheServiceLearnsWhetherToShareTheCamera)
{
    for (bool share : {true, false}) {
        context.shareCamera = share;
        // The first run leaves the stop request set, and with it set the second run would not
        // start the service.
        context.captureStopRequested = false;
        runFor(time->m_ms + 1'000);
        EXPECT_EQ(service->lastEnvironment["TAVRIN_CAMERA_SHARE"], share ? "1" : "0");
    }
}

TEST_F(ImageCapturerTest, NothingStartsWhenStopIsAlreadyRequested)
{
    context.captureStopRequested = true;
    capturer->captureLoop();
    EXPECT_EQ(service->starts, 0);
}

} // namespace

} // namespace monitor::test
