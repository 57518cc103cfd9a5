// The demo clip through the whole engine, as a new user would meet it: the capture thread's
// preparation and analysis with the real networks, one frame a second, and the judgement,
// reminders and day counters on simulated time, with the settings a first run leaves when the
// camera is allowed. The frames come both as the clip decodes and the way the program gets them
// through the camera service.

#include "AnalysisContext.h"
#include "CaptureSettings.h"
#include "Clock.h"
#include "ColorConversion.h"
#include "DemoClipScenes.h"
#include "EngineTestFakes.h"
#include "FileCamera.h"
#include "FormatCodes.h"
#include "FrameAnalyzer.h"
#include "FramePreparer.h"
#include "ImageCapturer.h"
#include "ModelInitializeThread.h"
#include "MonitorController.h"
#include "RecordStore.h"
#include "ResultQueue.h"
#include "SettingsModel.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace tools::democlip {

namespace {

// One frame a second of the clip, with the scene it belongs to.
struct ClipSecond {
    cv::Mat frame;
    Scene scene;
};

const std::string kClip = std::string(LUMO_APP_DIR) + "/samples/demo-clip.avi";

// The first frame of every second of the clip, with the scene it belongs to.
std::vector<ClipSecond> withScenes(const std::vector<cv::Mat>& frames)
{
    std::vector<ClipSecond> seconds;
    for (const SceneSpan& span : kScenes)
        for (int i = 0; i < span.seconds && seconds.size() < frames.size(); ++i)
            seconds.push_back({frames[seconds.size()], span.scene});
    return seconds;
}

std::vector<cv::Mat> decodedFrames()
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture clip(kClip);
    const int step = static_cast<int>(kFps);
    cv::Mat frame;
    for (int i = 0; clip.read(frame); ++i)
        if (i % step == 0)
            frames.push_back(frame.clone());
    return frames;
}

int serviceOutputFormat()
{
    for (const camsentry::CaptureSetting& setting : camsentry::kCaptureSettings)
        if (setting.index == capturon::kCfgOutputFormat)
            return setting.value;
    return capturon::kFormatNone;
}

// The same frames as the program gets them from the camera service, without its process and
// pacing: the file camera's decode and conversion into the format the capture library asks for,
// the library's conversion to the service's output format, and the capture thread's reading of
// the channel. The camera steps over the frames in between without decoding them.
std::vector<cv::Mat> cameraPathFrames(size_t count)
{
    const int output = serviceOutputFormat();
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<cv::Mat> frames;
    std::vector<uint8_t> channel;
    int offered = 0;
    platform::FileCamera camera(kClip, 1000.0, {}, capturon::decodingFormatForOutput(output));
    camera.setFrameWanted([&] {
        std::lock_guard<std::mutex> guard(lock);
        return offered++ % static_cast<int>(kFps) == 0 && frames.size() < count;
    });
    const bool started =
        camera.start([&](int width, int height, uint32_t pixelFormat, const void* pixels, size_t) {
            channel.resize(static_cast<size_t>(width) * height * 3);
            if (!capturon::convertTo24(capturon::libraryCodeForPixelFormat(pixelFormat),
                                       static_cast<const uint8_t*>(pixels), channel.data(), width, height,
                                       output))
                return;
            cv::Mat frame = monitor::ImageCapturer::frameFromChannel(channel.data(), width, height);
            std::lock_guard<std::mutex> guard(lock);
            frames.push_back(std::move(frame));
            arrived.notify_all();
        });
    if (!started)
        return {};
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait_for(guard, std::chrono::minutes(3), [&] { return frames.size() >= count; });
    }
    camera.stop();
    return frames;
}

// The settings of a first run in which the user allowed the camera.
void firstRunDefaults(settings::SettingsModel& model, bool adult)
{
    model.adultMode = adult;
    model.cameraEnabled = true;
    for (settings::ModeProfile* profile : {&model.adultProfile, &model.childProfile}) {
        profile->distanceCalculateEnabled = profile->distancePopEnabled = true;
        profile->postureCalculateEnabled = profile->posturePopEnabled = true;
        profile->attentionCalculateEnabled = profile->attentionPopEnabled = true;
    }
    model.active = adult ? model.adultProfile : model.childProfile;
    model.publishAnalysisSwitches();
}

// What the clip shows over one loop, in seconds.
struct Shown {
    int present = 0;
    int tooClose = 0;
    int tilted = 0;
};

Shown shownPerLoop()
{
    Shown shown;
    for (const SceneSpan& span : kScenes) {
        if (span.scene == Scene::Leaving || span.scene == Scene::CoveringLens)
            continue;
        shown.present += span.seconds;
        shown.tooClose += span.scene == Scene::LeaningIn ? span.seconds : 0;
        shown.tilted +=
            span.scene == Scene::TiltingHead || span.scene == Scene::TiltingBody ? span.seconds : 0;
    }
    return shown;
}

enum class FramePath { Decoded, CameraService };

class DemoClipEngine : public testing::TestWithParam<std::tuple<bool, FramePath>> {
protected:
    static void SetUpTestSuite()
    {
        s_modelsLoaded = monitor::ModelInitializeThread::initializeModels(s_context, LUMO_APP_DIR);
        const std::vector<cv::Mat> decoded = decodedFrames();
        s_decoded = new std::vector<ClipSecond>(withScenes(decoded));
        s_camera = new std::vector<ClipSecond>(withScenes(cameraPathFrames(decoded.size())));
    }
    static void TearDownTestSuite()
    {
        delete s_decoded;
        delete s_camera;
        s_decoded = s_camera = nullptr;
    }

    static monitor::AnalysisContext s_context;
    static bool s_modelsLoaded;
    static std::vector<ClipSecond>* s_decoded;
    static std::vector<ClipSecond>* s_camera;
};

monitor::AnalysisContext DemoClipEngine::s_context;
bool DemoClipEngine::s_modelsLoaded = false;
std::vector<ClipSecond>* DemoClipEngine::s_decoded = nullptr;
std::vector<ClipSecond>* DemoClipEngine::s_camera = nullptr;

// About ten minutes: the reminders come back on every loop, the covered-lens notice once (it
// waits ten minutes before it speaks again).
constexpr int kLoops = 4;

TEST_P(DemoClipEngine, EveryReminderComesInItsSceneAndTheDayMatchesTheClip)
{
    ASSERT_TRUE(s_modelsLoaded) << "the networks in " << LUMO_APP_DIR << "/model";
    const auto [adult, path] = GetParam();
    const std::vector<ClipSecond>& seconds = path == FramePath::Decoded ? *s_decoded : *s_camera;
    int clipSecondsTotal = 0;
    for (const SceneSpan& span : kScenes)
        clipSecondsTotal += span.seconds;
    ASSERT_EQ(static_cast<int>(seconds.size()), clipSecondsTotal) << "the clip is shorter than its scenes";

    monitor::SimulatedClock clock;
    settings::SettingsModel model;
    firstRunDefaults(model, adult);
    s_context.modelsReady = true;
    s_context.postureGuideMode = false;
    s_context.postureFrameToggle = false;
    monitor::ResultQueue queue;
    monitor::RecordStore records{[&clock] { return clock.today(); }};
    monitor::test::RecordingPopups popups;
    monitor::test::FakeVoice voice;
    monitor::MonitorController controller({clock,
                                           model,
                                           s_context,
                                           queue,
                                           records,
                                           {},
                                           popups,
                                           voice,
                                           [] { return false; },
                                           [] { return false; }});
    controller.workTime().startWorkTimer();
    monitor::FrameAnalyzer analyzer(s_context, model, monitor::EstimatorApi::libraries());
    monitor::FramePreparer preparer(std::string(LUMO_APP_DIR) + "/shelterOff.png");

    std::vector<std::vector<std::string>> reminders(kLoops);
    for (int loop = 0; loop < kLoops; ++loop) {
        for (const ClipSecond& second : seconds) {
            const int before = popups.calls.size();
            const monitor::PreparedFrame prepared = preparer.prepare(second.frame);
            if (prepared.use != monitor::PreparedFrame::Use::Drop) {
                monitor::FrameResult result;
                if (prepared.use == monitor::PreparedFrame::Use::Analyse)
                    analyzer.analyzeFrame(prepared.frame, result);
                result.status = prepared.status;
                queue.push(result);
                controller.onCameraDetectTimeout();
            }
            clock.advanceSeconds(1);
            for (int i = before; i < popups.calls.size(); ++i) {
                const QString call = popups.calls[i];
                if (call.startsWith("show ") || call.startsWith("expose "))
                    reminders[loop].push_back(call.section(' ', -1).toStdString() + " while " +
                                              sceneName(second.scene));
            }
        }
    }

    const std::vector<std::string> everyLoop = {"distance while leaning in", "posture while tilting the head",
                                                "posture while tilting the body",
                                                "attention while turning away"};
    std::vector<std::string> first = everyLoop;
    first.push_back("covered while covering the lens");
    EXPECT_EQ(reminders[0], first);
    for (int loop = 1; loop < kLoops; ++loop)
        EXPECT_EQ(reminders[loop], everyLoop) << "loop " << loop + 1;

    // The day's shares, as the detail pages show them, against what the clip shows.
    controller.refreshTodayStatistics();
    const monitor::TodayStatistics& today = controller.todayStatistics();
    const Shown shown = shownPerLoop();
    const double distanceShown = 100.0 * (shown.present - shown.tooClose) / shown.present;
    const double postureShown = 100.0 * (shown.present - shown.tilted) / shown.present;
    EXPECT_NEAR(today.distanceGoodPercentage(), distanceShown, 10.0);
    EXPECT_NEAR(today.postureGoodPercentage(), postureShown, 10.0);
    EXPECT_NEAR(today.distanceMeasuredSeconds(), kLoops * shown.present, kLoops * 5);
    std::printf("%s mode, %s: distance good %d %% (the clip shows %.0f %%), posture good %d %% (the clip "
                "shows %.0f %%)\n",
                adult ? "adult" : "student",
                path == FramePath::Decoded ? "decoded" : "through the camera service",
                today.distanceGoodPercentage(), distanceShown, today.postureGoodPercentage(), postureShown);
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoClipEngine,
                         testing::Combine(testing::Values(true, false),
                                          testing::Values(FramePath::Decoded, FramePath::CameraService)),
                         [](const testing::TestParamInfo<std::tuple<bool, FramePath>>& info) {
                             return std::string(std::get<0>(info.param) ? "Adult" : "Student") +
                                    (std::get<1>(info.param) == FramePath::Decoded
                                         ? "Decoded"
                                         : "ThroughTheCameraService");
                         });

} // namespace

} // namespace tools::democlip
