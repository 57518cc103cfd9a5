// The demo clip through the whole engine, as a new user would meet it: the capture thread's
// preparation and analysis with the real networks, one frame a second, and the judgement,
// reminders and day counters on simulated time, with the settings a first run leaves when the
// camera is allowed.

#include "AnalysisContext.h"
#include "Clock.h"
#include "DemoClipScenes.h"
#include "EngineTestFakes.h"
#include "FrameAnalyzer.h"
#include "FramePreparer.h"
#include "ModelInitializeThread.h"
#include "MonitorController.h"
#include "RecordStore.h"
#include "ResultQueue.h"
#include "SettingsModel.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace tools::democlip {

namespace {

// One frame a second of the clip, with the scene it belongs to.
struct ClipSecond {
    cv::Mat frame;
    Scene scene;
};

std::vector<ClipSecond> clipSeconds()
{
    std::vector<ClipSecond> seconds;
    cv::VideoCapture clip(std::string(LUMO_APP_DIR) + "/samples/demo-clip.avi");
    const int step = static_cast<int>(kFps);
    cv::Mat frame;
    for (const SceneSpan& span : kScenes) {
        for (int i = 0; i < span.seconds * step && clip.read(frame); ++i) {
            if (i % step == 0)
                seconds.push_back({frame.clone(), span.scene});
        }
    }
    return seconds;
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

class DemoClipEngine : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        s_modelsLoaded = monitor::ModelInitializeThread::initializeModels(s_context, LUMO_APP_DIR);
        s_seconds = new std::vector<ClipSecond>(clipSeconds());
    }
    static void TearDownTestSuite()
    {
        delete s_seconds;
        s_seconds = nullptr;
    }

    static monitor::AnalysisContext s_context;
    static bool s_modelsLoaded;
    static std::vector<ClipSecond>* s_seconds;
};

monitor::AnalysisContext DemoClipEngine::s_context;
bool DemoClipEngine::s_modelsLoaded = false;
std::vector<ClipSecond>* DemoClipEngine::s_seconds = nullptr;

// About ten minutes: the reminders come back on every loop, the covered-lens notice once (it
// waits ten minutes before it speaks again).
constexpr int kLoops = 4;

TEST_P(DemoClipEngine, EveryReminderComesInItsSceneAndTheDayMatchesTheClip)
{
    ASSERT_TRUE(s_modelsLoaded) << "the networks in " << LUMO_APP_DIR << "/model";
    int clipSecondsTotal = 0;
    for (const SceneSpan& span : kScenes)
        clipSecondsTotal += span.seconds;
    ASSERT_EQ(static_cast<int>(s_seconds->size()), clipSecondsTotal) << "the clip is shorter than its scenes";

    const bool adult = GetParam();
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
        for (const ClipSecond& second : *s_seconds) {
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
    std::printf("%s mode: distance good %d %% (the clip shows %.0f %%), posture good %d %% (the clip shows "
                "%.0f %%)\n",
                adult ? "adult" : "student", today.distanceGoodPercentage(), distanceShown,
                today.postureGoodPercentage(), postureShown);
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoClipEngine, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Adult" : "Student";
                         });

} // namespace

} // namespace tools::democlip
