/*
 * Runs a MonitorController on simulated time and checks what reaches the recording pop-ups, the
 * fake voice, the signals, the day counters and the record file. EngineRig wires the controller to
 * its fakes, and step() queues one result, has it judged and then moves the clock by a second.
 * Tests of the rest rule mostly move the clock without any results and let the work timer act. The
 * fixtures add their own settings, or a record file and a start shortly before midnight. The last
 * test runs camera, work timer and session lock together.
 */
#include "MonitorController.h"

#include "AnalysisContext.h"
#include "Clock.h"
#include "DayRecord.h"
#include "EngineTestFakes.h"
#include "FrameResult.h"
#include "RecordStore.h"
#include "ResultQueue.h"
#include "SettingsModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace monitor::test {

namespace {

// Stands for a second without a person in the distance lists; the test turns it into nobody() and
// never passes it on as a distance.
constexpr float kNobody = -1.0f;

// The one head box, selected by index 0, is what makes the result count as a person, whatever the
// distance.
FrameResult personAt(float distanceCm, float yaw = 0.0f)
{
    FrameResult result;
    result.headBoxes.push_back(DetectionBox{300, 250, 100, 100, 100, 0.9f});
    result.selectedHead = 0;
    result.headPose.yaw = yaw;
    result.distanceCm = distanceCm;
    return result;
}

// Only results with postureFrame set add a sample; a plain personAt() at the same distance leaves
// the posture window as it is.
FrameResult postureSample(int headCode, int shoulderCode)
{
    FrameResult result = personAt(50.0f);
    result.postureFrame = true;
    result.headTiltCode = headCode;
    result.shoulderTiltCode = shoulderCode;
    return result;
}

// Without a head box the seat counts as empty, and the status then tells a good picture from a
// covered or dark one.
FrameResult nobody(int status = frame_status::kAnalysed)
{
    FrameResult result;
    result.status = status;
    return result;
}

// A controller with simulated time, recording windows and a scripted session lock.
struct EngineRig {
    // The two probes read their flags when called, so a test can flip locked or otherSound at any
    // point. With the default empty recordPath no records are kept.
    explicit EngineRig(const QDateTime& start = QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC),
                       const QString& recordPath = {})
        : clock(start), controller({clock, settings, context, queue, records, recordPath, popups, voice,
                                    [this] { return locked; }, [this] { return otherSound; }})
    {
    }

    // One frame per second, as the camera delivers them: judge the result, then let a second pass.
    void step(const FrameResult& result)
    {
        // Judging comes before the clock moves, so the first result is judged at second 0. Six
        // results therefore reach a limit of 5 s, while five end at 4 s.
        queue.push(result);
        controller.onCameraDetectTimeout();
        clock.advanceSeconds(1);
    }
    void steps(const FrameResult& result, int count)
    {
        for (int i = 0; i < count; ++i) {
            step(result);
        }
    }
    void lockFor(qint64 ms) { lockSessionFor(clock, locked, controller.workTime(), ms); }

    SimulatedClock clock;
    settings::SettingsModel settings; // child mode
    AnalysisContext context;
    ResultQueue queue;
    RecordStore records{[this] { return clock.today(); }};
    RecordingPopups popups;
    FakeVoice voice;
    bool locked = false;
    bool otherSound = false;
    // Declared last because it refers to the members above: they are constructed before it and
    // destroyed after it.
    MonitorController controller;
};

// Test bodies derive from the fixture, so protected inheritance still lets them use clock, popups
// and step() directly. GoogleTest builds a new fixture for each test, so no state carries over.
class MonitorControllerTest : public ::testing::Test, protected EngineRig {};

TEST(TodayStatistics, ScoresLieInTheirRangeAndPercentagesWaitForMeasuredTime)
{
    for (qint64 seed : {0LL, 1LL, 1709802000LL, 4102444800LL}) {
        const TodayStatistics today(seed);
        EXPECT_GE(today.randomDistanceScore(), 80);
        EXPECT_LE(today.randomDistanceScore(), 89);
        EXPECT_GE(today.randomPostureScore(), 80);
        EXPECT_LE(today.randomPostureScore(), 89);
    }
    TodayStatistics today(0);
    EXPECT_EQ(today.distanceGoodPercentage(), -1);
    // The pose is set before the reset to show that it survives, while the counters and tilt
    // tables return to zero.
    today.setLastHeadPose({-30.0f, 0.0f, 0.0f});
    // 90 measured seconds with 30 bad ones give 60 * 100 / 90 = 66.6, cut to 66. Posture has no
    // measured time, so its percentage is -1 and not 0 or 100.
    today.set(2, 90, 0, 30, 0, {{1, 4}, {2, 0}}, {{1, 0}, {2, 7}});
    EXPECT_EQ(today.distanceGoodPercentage(), 66);
    EXPECT_EQ(today.postureGoodPercentage(), -1);

    today.reset();
    EXPECT_EQ(today.workSeconds(), 0);
    EXPECT_EQ(today.headTiltSeconds(), (TiltSeconds{{1, 0}, {2, 0}}));
    EXPECT_EQ(today.shoulderTiltSeconds(), (TiltSeconds{{1, 0}, {2, 0}}));
    EXPECT_FLOAT_EQ(today.lastHeadPose().yaw, -30.0f);
}

struct DistanceCase {
    const char* name;
    std::vector<float> secondByDistance; // one result per second
    int reminders;
    int badSeconds;
};

class DistanceJudgement : public MonitorControllerTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(DistanceJudgement, CountsTooCloseTimeInFiveSecondSteps)
{
    // The threshold itself is a good distance: 34 is too close and 35 is not, which the cases use
    // to break a stretch.
    settings.active.distanceThreshold = 35;
    for (float distance : GetParam().secondByDistance) {
        step(distance == kNobody ? nobody() : personAt(distance));
    }
    EXPECT_EQ(popups.count("show distance"), GetParam().reminders);
    EXPECT_EQ(controller.distanceBadSeconds(), GetParam().badSeconds);
}

std::vector<float> repeated(float distance, int count)
{
    return std::vector<float>(count, distance);
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// With 41 results the first stretch ends at second 5, the quiet time at 35 and the second stretch
// at 40. With 40 results the last one is judged at second 39, one short of a second reminder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceJudgement,
    ::testing::Values(
        DistanceCase{"FiveSecondsTooClose", repeated(34, 6), 1, 5},
        DistanceCase{"FourSecondsAreNotEnough", repeated(34, 5), 0, 0},
        DistanceCase{"AGoodResultRestartsTheStretch", joined({repeated(34, 4), {35}, repeated(34, 5)}), 0, 0},
        DistanceCase{"RestartedStretchCompletes", joined({repeated(34, 4), {35}, repeated(34, 6)}), 1, 5},
        DistanceCase{"ZeroIsIgnored", repeated(0, 10), 0, 0},
        DistanceCase{"LeavingAndComingBackRestarts", joined({repeated(34, 4), {kNobody}, repeated(34, 5)}), 0,
                     0},
        // Quiet for 30 s after a reminder, then a fresh 5-second stretch.
        DistanceCase{"SecondReminderAfterTheQuietTime", repeated(34, 41), 2, 10},
        DistanceCase{"QuietTimeCountsNothing", repeated(34, 40), 1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorControllerTest, DistanceZeroStillCountsAsAPerson)
{
    // Presence follows the head and not the distance: 0 is ignored as a distance but must not make
    // the person disappear.
    step(personAt(0.0f));
    EXPECT_TRUE(controller.personPresent());
    step(nobody());
    EXPECT_FALSE(controller.personPresent());
}

TEST_F(MonitorControllerTest, AGoodDistanceHidesTheDistancePopUp)
{
    steps(personAt(34), 6);
    ASSERT_TRUE(popups.isReminderVisible(ReminderKind::Distance));
    step(personAt(60));
    EXPECT_FALSE(popups.isReminderVisible(ReminderKind::Distance));
}

TEST_F(MonitorControllerTest, SilencedDistanceRemindersStillCountBadTime)
{
    // Silencing also means that no quiet time begins. With the reminder raised, the same 12
    // results would count 5 bad seconds instead of 10.
    settings.distancePopAllowedToday = false;
    steps(personAt(34), 12); // stretches end at 5 and 11 s: each result after one starts the next
    EXPECT_EQ(popups.count("show distance"), 0);
    EXPECT_TRUE(voice.played.empty());
    EXPECT_EQ(controller.distanceBadSeconds(), 10);
}

class PostureJudgement : public MonitorControllerTest {
protected:
    PostureJudgement() { settings.active.postureLevel = 20; }

    // A posture sample every 2 seconds, as the pose runs on every second frame.
    void sample(int headCode, int shoulderCode)
    {
        step(postureSample(headCode, shoulderCode));
        step(personAt(50.0f));
    }
};

TEST_F(PostureJudgement, SixtyPercentTiltedOverTheLevelRaisesOneReminder)
{
    for (int i = 0; i < 10; ++i) {
        sample(1, 0);
    }
    EXPECT_EQ(popups.count("show posture"), 0);
    EXPECT_EQ(controller.sampleCount(), 10);

    sample(1, 0); // 20 s after the oldest: 11 samples, 6 needed
    EXPECT_EQ(popups.count("show posture"), 1);
    EXPECT_EQ(controller.headTiltSeconds().at(1), 20);
    EXPECT_EQ(controller.headTiltSeconds().at(2), 0);
    // The first amount depends on the time since the last bad moment, so only its range is
    // checked. The second verdict comes 22 s after the first and must add the full, capped 20 s.
    EXPECT_GT(controller.postureBadSeconds(), 0);
    EXPECT_LE(controller.postureBadSeconds(), 20);
    EXPECT_EQ(controller.sampleCount(), 0);

    // While the posture reminder is quiet a tilt that goes on is still counted, without a reminder.
    const int bad = controller.postureBadSeconds();
    for (int i = 0; i < 11; ++i) {
        sample(1, 0);
    }
    EXPECT_EQ(popups.count("show posture"), 1);
    EXPECT_EQ(controller.headTiltSeconds().at(1), 40);
    EXPECT_EQ(controller.postureBadSeconds(), bad + 20);
}

TEST_F(PostureJudgement, ThreeLevelSamplesInARowForgiveTheTilts)
{
    // The first 0 starts the level run and the second makes it two. The later sample with
    // shoulders not judged (-1) still counts as level, makes it three and empties the window.
    for (int code : {1, 1, 0, 0}) {
        sample(code, 0);
    }
    EXPECT_EQ(controller.sampleCount(), 4);
    sample(0, -1);
    EXPECT_EQ(controller.sampleCount(), 0);
    for (int i = 0; i < 20; ++i) {
        sample(0, 0);
    }
    EXPECT_EQ(popups.count("show posture"), 0);
}

TEST_F(PostureJudgement, OneVerdictRecordsHeadAndShouldersButRemindsOnce)
{
    // Ten samples, at seconds 0 to 18, span this level. Six of them are tilted, exactly the 10 *
    // 0.6 = 6 needed; the four with -1 count in the total but for neither side.
    settings.active.postureLevel = 18;
    for (int i = 0; i < 10; ++i) {
        sample(i < 6 ? 1 : -1, i < 6 ? 2 : -1);
    }
    EXPECT_EQ(popups.count("show posture"), 1);
    EXPECT_EQ(controller.headTiltSeconds().at(1), 18);
    EXPECT_EQ(controller.shoulderTiltSeconds().at(2), 18);
    // Both verdicts fall in the same moment: the first adds 18 s of bad time and the second 0,
    // although each tilt table gets its own 18.
    EXPECT_EQ(controller.postureBadSeconds(), 18);
}

TEST_F(PostureJudgement, AnUndecidedWindowSlides)
{
    // Never more than 4 of 11 samples on one side.
    const int pattern[] = {1, 2, -1};
    // The eleventh sample spans 20 s, but no side has the 6 needed, so the oldest sample leaves
    // and ten remain. Each later sample repeats this.
    for (int i = 0; i < 30; ++i) {
        sample(pattern[i % 3], -1);
    }
    EXPECT_EQ(popups.count("show posture"), 0);
    // The window keeps just the span of the level: 20 s of samples 2 s apart.
    EXPECT_EQ(controller.sampleCount(), 10);
}

TEST_F(PostureJudgement, SwitchingPostureOffOrAnArrivalEmptiesTheWindow)
{
    for (int i = 0; i < 4; ++i) {
        sample(1, 0);
    }
    controller.onPostureCalculateEnableChanged(false);
    EXPECT_EQ(controller.sampleCount(), 0);

    sample(1, 0);
    // A single empty result is enough to make the next person an arrival, which drops the sample
    // taken before it.
    step(nobody());
    step(personAt(50.0f));
    EXPECT_EQ(controller.sampleCount(), 0);
}

struct AttentionCase {
    float yaw;
    int seconds;
    int reminders;
};

class AttentionJudgement : public MonitorControllerTest,
                           public ::testing::WithParamInterface<AttentionCase> {};

TEST_P(AttentionJudgement, LookingAwayForTheLevelRaisesTheReminder)
{
    settings.active.attentionCalculateEnabled = true;
    settings.active.attentionLevel = 8;
    steps(personAt(50.0f, GetParam().yaw), GetParam().seconds);
    EXPECT_EQ(popups.count("show attention"), GetParam().reminders);
}

// A yaw of 28 to either side is still within the limit, 28.1 is not. Nine results span the level
// of 8 s, eight span only 7.
INSTANTIATE_TEST_SUITE_P(Cases, AttentionJudgement,
                         ::testing::Values(AttentionCase{28.0f, 20, 0}, AttentionCase{-28.0f, 20, 0},
                                           AttentionCase{28.1f, 9, 1}, AttentionCase{-40.0f, 9, 1},
                                           AttentionCase{40.0f, 8, 0}));

TEST_F(MonitorControllerTest, TheLastHeadPoseComesFromResultsWithAHead)
{
    step(personAt(50.0f, 40.0f));
    // Carries a yaw but no head, so its 5 must not replace the 40 kept from the person.
    FrameResult headless = nobody();
    headless.headPose.yaw = 5.0f;
    step(headless);
    EXPECT_FLOAT_EQ(controller.todayStatistics().lastHeadPose().yaw, 40.0f);
}

TEST_F(MonitorControllerTest, CoveredLensNoticeAfterTenSecondsAtMostEveryTenMinutes)
{
    // Judged at seconds 0 to 9, one short of the ten needed. The next result, at second 10, raises
    // the notice and disarms the check.
    steps(nobody(frame_status::kCovered), 10);
    EXPECT_EQ(popups.count("expose covered"), 0);
    step(nobody(frame_status::kCovered));
    EXPECT_EQ(popups.count("expose covered"), 1);
    EXPECT_FALSE(controller.exposeCheckArmed());

    steps(nobody(frame_status::kCovered), 598);
    EXPECT_EQ(popups.count("expose covered"), 1);
    // Judged at seconds 609 to 620. The check is armed again at 610, after the first of these
    // results, so the dark stretch runs from 610 and is complete only with the twelfth.
    steps(nobody(frame_status::kDark), 12); // re-armed 600 s after the notice
    EXPECT_EQ(popups.calls, (QStringList{"expose covered", "expose dark"}));
}

TEST_F(MonitorControllerTest, ExposureTimingRestartsOnAGoodPictureOrAnArrival)
{
    // No dark run is long enough by itself: the first two span 5 s each and the last one 9 s.
    // Timing that carried on across the good picture or the person would raise the notice.
    steps(nobody(frame_status::kDark), 6);
    step(nobody());
    EXPECT_EQ(popups.exposeHides, 1);
    steps(nobody(frame_status::kDark), 6);
    step(personAt(50.0f));
    steps(nobody(frame_status::kDark), 10);
    EXPECT_FALSE(popups.calls.contains("expose dark"));
}

TEST_F(MonitorControllerTest, ResultsAreNotJudgedWhileAGuideIsOpen)
{
    int guideResults = 0;
    QObject::connect(&controller, &MonitorController::sigPostureGuideResult, [&] { ++guideResults; });
    // Guide mode diverts each result to the signal before any judgement, so ten seconds at 20 cm
    // raise nothing.
    context.postureGuideMode = true;
    steps(personAt(20.0f), 10);
    EXPECT_EQ(guideResults, 10);

    context.postureGuideMode = false;
    // The first-run guide drops results instead of forwarding them, so the count of guide results
    // must stay at ten.
    controller.setNewUserGuideShown(true);
    steps(personAt(20.0f, 45.0f), 10);
    EXPECT_EQ(guideResults, 10);
    EXPECT_FALSE(controller.personPresent());
    EXPECT_TRUE(popups.calls.isEmpty());
    // The head pose is still kept.
    EXPECT_FLOAT_EQ(controller.todayStatistics().lastHeadPose().yaw, 45.0f);
}

TEST_F(MonitorControllerTest, ACameraInUseElsewherePausesJudgementButNotWorkTime)
{
    int notices = 0;
    QObject::connect(&controller, &MonitorController::sigCameraInUseNotice, [&] { ++notices; });
    controller.workTime().startWorkTimer();
    steps(personAt(34.0f), 3);
    controller.cameraShare().onCameraOpened();
    controller.cameraShare().onCameraInUse(true);
    EXPECT_TRUE(controller.cameraPaused());
    EXPECT_FALSE(controller.personPresent());
    // Results still queued from before are dropped unjudged.
    steps(personAt(34.0f), 60);
    EXPECT_EQ(controller.distanceBadSeconds(), 0);
    EXPECT_TRUE(popups.calls.isEmpty());
    // 63 s have passed, enough for one minute of work time, while the measured time stays at the 3
    // s before the pause.
    EXPECT_EQ(controller.workTime().workMinutes(), 1);
    EXPECT_EQ(controller.workTime().distanceMeasured(), 3);
    EXPECT_EQ(notices, 1);

    controller.cameraShare().onCameraInUse(false);
    EXPECT_FALSE(controller.cameraPaused());
    // Six results form a complete stretch of their own. The three too-close results from before
    // the pause must not shorten it.
    steps(personAt(34.0f), 6);
    EXPECT_EQ(controller.distanceBadSeconds(), 5);
    EXPECT_EQ(notices, 1);
}

class RestRule : public MonitorControllerTest {
protected:
    RestRule()
    {
        settings.active.workTimeDuration = 30;
        settings.active.restCalculateEnabled = true;
        settings.active.restPopEnabled = true;
        settings.active.restVoiceEnabled = false;
        settings.active.restLockEnabled = false;
        // The timer already runs when a test body starts, so the settings changed there take
        // effect only because they are read when a minute is up.
        controller.workTime().startWorkTimer();
    }

    // Feeds no results: the rest rule depends on work time, not on a person being seen.
    void minutes(int count) { clock.advanceSeconds(count * 60); }
};

TEST_F(RestRule, RemindsAtEachMultipleAndALongLockStartsAfresh)
{
    minutes(100);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30", "rest 60", "rest 90"}));

    popups.calls.clear();
    // A lock of more than 20 minutes restarts the continuous time. Otherwise the next multiple,
    // 120, would be due 20 minutes after unlocking, inside the 29 minutes that must stay quiet.
    lockFor(21 * 60 * 1000);
    minutes(29);
    EXPECT_TRUE(popups.calls.isEmpty());
    minutes(1);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30"}));
}

TEST_F(RestRule, ATwentyMinuteLockIsNoBreak)
{
    minutes(20);
    // Exactly 1200 s is still no break. The locked time is not counted as work either, so 20 + 10
    // minutes reach the reminder at 30.
    lockFor(1200 * 1000);
    minutes(10);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30"}));
}

TEST_F(RestRule, LockCapturesAndArrivalFollowTheSession)
{
    QSignalSpy capture(&controller, &MonitorController::sigCaptureWanted);
    // Even a lock far too short to be a break stops capture and starts it again, one signal for
    // each change.
    lockFor(5000);
    ASSERT_EQ(capture.count(), 2);
    EXPECT_FALSE(capture.at(0).at(0).toBool());
    EXPECT_TRUE(capture.at(1).at(0).toBool());
}

TEST_F(RestRule, DisplayOffPausesWorkAndRestartsTheContinuousTime)
{
    QSignalSpy capture(&controller, &MonitorController::sigCaptureWanted);
    minutes(20);
    controller.onConsoleDisplayStateChanged(false);
    // The hour with the display off adds no work time but ends the continuous stretch: the day
    // total becomes 20 + 30 = 50, while the reminder needs 30 fresh minutes.
    minutes(60);
    controller.onConsoleDisplayStateChanged(true);
    minutes(29);
    EXPECT_TRUE(popups.calls.isEmpty());
    minutes(1);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30"}));
    EXPECT_EQ(controller.workTime().workMinutes(), 50);
    ASSERT_EQ(capture.count(), 2);
}

struct RestSwitchCase {
    const char* name;
    bool lock;
    bool pop;
    bool allowedToday;
    bool shown;
};

class RestSwitches : public RestRule, public ::testing::WithParamInterface<RestSwitchCase> {};

// With the lock setting on, the rest window appears even though the pop-up is switched off and
// silenced for today. With it off, both of those switches must allow the pop-up.
TEST_P(RestSwitches, TheLockSettingOverridesThePopUpSwitches)
{
    const RestSwitchCase& c = GetParam();
    settings.active.restLockEnabled = c.lock;
    settings.active.restPopEnabled = c.pop;
    settings.restPopAllowedToday = c.allowedToday;
    minutes(30);
    EXPECT_EQ(popups.count("rest 30"), c.shown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestSwitches,
                         ::testing::Values(RestSwitchCase{"PopUp", false, true, true, true},
                                           RestSwitchCase{"SilencedToday", false, true, false, false},
                                           RestSwitchCase{"PopUpOff", false, false, true, false},
                                           RestSwitchCase{"LockWithPopUpOff", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestRule, RestPromptIsQueuedAndPlayedOnTheMinute)
{
    settings.active.restVoiceEnabled = true;
    otherSound = true;
    // The prompt raised at minute 30 has to wait while another sound plays. By minute 60, itself a
    // multiple of 30, exactly one playback is expected.
    minutes(30);
    EXPECT_TRUE(voice.played.empty());
    otherSound = false;
    minutes(30);
    EXPECT_EQ(voice.played, (std::vector<std::pair<bool, int>>{{false, 1}}));
}

TEST_F(RestRule, ADurationOfZeroSwitchesTheRestRuleOff)
{
    // Zero means off and is not a period to divide by; the fixture leaves the pop-ups enabled, so
    // nothing else keeps them away.
    settings.active.workTimeDuration = 0;
    minutes(90);
    EXPECT_TRUE(popups.calls.isEmpty());
}

TEST_F(RestRule, TheSnapshotFollowsEachMinute)
{
    QSignalSpy refreshed(&controller, &MonitorController::sigTodayStatisticsChanged);
    step(personAt(34));
    steps(personAt(34), 5);
    // Completes the first minute. The person stays present between results, so all 60 s count as
    // measured although only six results were judged; 5 bad seconds leave 55 * 100 / 60 = 91
    // percent.
    clock.advanceSeconds(54);
    EXPECT_EQ(refreshed.count(), 1);
    const TodayStatistics& today = controller.todayStatistics();
    EXPECT_EQ(today.workSeconds(), 60);
    EXPECT_EQ(today.distanceBadSeconds(), 5);
    EXPECT_EQ(today.distanceMeasuredSeconds(), 60);
    EXPECT_EQ(today.distanceGoodPercentage(), 91);
    EXPECT_EQ(today.postureGoodPercentage(), 100);
}

// The order of the members matters: path is initialised from dir. QTemporaryDir removes the
// directory when it is destroyed.
struct TemporaryRecordDir {
    QTemporaryDir dir;
    QString path = dir.filePath("record.json");
};

// Two minutes before midnight, with a record file.
class MonitorControllerDay : public ::testing::Test, protected TemporaryRecordDir, protected EngineRig {
protected:
    // TemporaryRecordDir is the earlier base, so path is ready when EngineRig receives it, and the
    // directory is removed only after the controller is gone.
    MonitorControllerDay() : EngineRig(QDateTime(QDate(2024, 3, 7), QTime(23, 58, 0), Qt::UTC), path) {}

    void tooClose(int seconds) { steps(personAt(30.0f), seconds); }
};

TEST_F(MonitorControllerDay, DateChangeSavesTheEndingDayWholeAndStartsTheNextAtZero)
{
    QSignalSpy loaded(&controller, &MonitorController::sigRecordsLoaded);
    controller.workTime().startWorkTimer();
    clock.advanceSeconds(110); // 23:59:50
    // The sixth result, at 23:59:55, completes the 5 s stretch. The clock then stands at 23:59:56,
    // so the next ten seconds cross midnight.
    tooClose(6);
    clock.advanceSeconds(10); // 00:00:06

    // A separate store reads the file, so the checks see what was written and not what the
    // controller holds in memory.
    RecordStore check([] { return QDate(2024, 3, 8); });
    ASSERT_TRUE(check.load(path));
    DayRecord ended;
    ASSERT_TRUE(check.get(QDate(2024, 3, 7), ended));
    EXPECT_EQ(ended.workTime, 2);
    // Too close in the last seconds before midnight: not yet in a minute snapshot, but saved.
    EXPECT_EQ(ended.distanceBadTime, 5);
    // The date change draws no new scores: the ended day carries the same one as the day now
    // running.
    EXPECT_EQ(ended.randomDistanceScore, controller.todayStatistics().randomDistanceScore());

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(controller.workTime().currentDay(), QDate(2024, 3, 8));
    EXPECT_EQ(controller.workTime().workSecondsToday(), 6);
    // The continuous time starts again at midnight as well, together with the day's work time.
    EXPECT_EQ(controller.workTime().continuousSeconds(), 6);
    EXPECT_EQ(controller.distanceBadSeconds(), 0);
    EXPECT_EQ(controller.todayStatistics().distanceBadSeconds(), 0);
}

TEST_F(MonitorControllerDay, AStartLaterTheSameDayContinuesFromTheRecordFile)
{
    DayRecord stored;
    stored.date = clock.today();
    stored.workTime = 3;
    stored.distanceGoodTime = 100;
    stored.distanceBadTime = 20;
    stored.postureGoodTime = 50;
    stored.postureBadTime = 10;
    stored.postureBadHeadLeftTime = 10;
    stored.postureBadHeadRightTime = 0;
    stored.postureBadBodyLeftTime = 0;
    stored.postureBadBodyRightTime = 5;
    // Lies outside the 80 to 89 that a run can draw, so the check below that it was not taken over
    // cannot fail by chance.
    stored.randomDistanceScore = 99;
    ASSERT_TRUE(RecordStore([&] { return clock.today(); }).save(path, stored));

    EXPECT_TRUE(controller.loadRecords());

    EXPECT_EQ(controller.workTime().workMinutes(), 3);
    // Measured time is not stored but rebuilt as good plus bad: 100 + 20 for distance, 50 + 10 for
    // posture. The percentage below follows as 100 * 100 / 120 = 83.
    EXPECT_EQ(controller.workTime().distanceMeasured(), 120);
    EXPECT_EQ(controller.workTime().postureMeasured(), 60);
    EXPECT_EQ(controller.distanceBadSeconds(), 20);
    EXPECT_EQ(controller.postureBadSeconds(), 10);
    EXPECT_EQ(controller.headTiltSeconds(), (TiltSeconds{{1, 10}, {2, 0}}));
    EXPECT_EQ(controller.shoulderTiltSeconds(), (TiltSeconds{{1, 0}, {2, 5}}));
    const TodayStatistics& today = controller.todayStatistics();
    EXPECT_EQ(today.workSeconds(), 180);
    EXPECT_EQ(today.distanceMeasuredSeconds(), 120);
    EXPECT_EQ(today.distanceGoodPercentage(), 83);
    // Each run draws its own scores.
    EXPECT_EQ(controller.todayRecord().randomDistanceScore, today.randomDistanceScore());
    EXPECT_NE(controller.todayRecord().randomDistanceScore, 99);

    // Bad time goes on from the stored value.
    tooClose(6);
    EXPECT_EQ(controller.distanceBadSeconds(), 25);
}

TEST_F(MonitorControllerDay, ADamagedRecordOfTodayCannotOverflowTheDayCounters)
{
    // INT32_MAX good plus INT32_MAX bad seconds do not fit into 32 bits, and the two minutes of
    // use after loading add to counters that already stand at the edge.
    for (int32_t extreme : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(extreme);
        DayRecord stored;
        stored.date = clock.today();
        for (int32_t* field :
             {&stored.workTime, &stored.distanceGoodTime, &stored.distanceBadTime, &stored.postureGoodTime,
              &stored.postureBadTime, &stored.postureBadHeadLeftTime, &stored.postureBadHeadRightTime,
              &stored.postureBadBodyLeftTime, &stored.postureBadBodyRightTime}) {
            *field = extreme;
        }
        ASSERT_TRUE(RecordStore([&] { return clock.today(); }).save(path, stored));
        // Each extreme gets a new rig with fresh counters. Its clock starts on the date of the
        // stored record, since only a record of today is continued.
        EngineRig rig(QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC), path);

        rig.controller.loadRecords();
        rig.controller.workTime().startWorkTimer();
        rig.steps(personAt(30.0f), 120);

        // Sums keep the sign of what was stored instead of wrapping round.
        const bool huge = extreme > 0;
        EXPECT_EQ(rig.controller.workTime().workMinutes() > 0, huge);
        EXPECT_EQ(rig.controller.workTime().distanceMeasured() > 0, huge);
        EXPECT_EQ(rig.controller.distanceBadSeconds() > 0, huge);
        const int percentage = rig.controller.todayStatistics().distanceGoodPercentage();
        // Negative stored times may leave no measured time, and then -1 is a valid answer.
        EXPECT_GE(percentage, huge ? 0 : -1);
        EXPECT_LE(percentage, 100);
        EXPECT_TRUE(rig.controller.saveRecords());
    }
}

// An hour and a half of simulated use with the camera delivering one result a second.
TEST(MonitorControllerScript, ScriptedSessionOfUse)
{
    EngineRig rig;
    SimulatedClock& clock = rig.clock;
    MonitorController& controller = rig.controller;
    RecordingPopups& popups = rig.popups;
    rig.settings.active = settings::ModeProfile::adultDefaults();
    rig.settings.active.workTimeDuration = 30;
    rig.settings.active.postureLevel = 20;

    // What the camera sees at second s of the script.
    std::function<FrameResult(qint64)> scene = [](qint64 s) {
        // Six results, at seconds 600 to 605, make one 5-second stretch; the good distance at 606
        // hides the pop-up again.
        FrameResult result = personAt(s >= 600 && s <= 605 ? 34.0f : 55.0f);
        result.postureFrame = s % 2 == 0;
        result.headTiltCode = s >= 900 && s < 960 ? 1 : 0;
        result.shoulderTiltCode = 0;
        return result;
    };
    Ticker* camera = clock.createTimer(1000, &controller);
    QObject::connect(camera, &Ticker::timeout, [&] {
        // The simulated milliseconds serve as the script's time line, so dividing by 1000 gives
        // the second that scene() expects. A locked session delivers empty frames.
        rig.queue.push(rig.locked ? nobody() : scene(clock.nowMs() / 1000));
        controller.onCameraDetectTimeout();
    });
    camera->start();
    controller.workTime().startWorkTimer();

    clock.advanceSeconds(20 * 60);
    // The minute of tilt is counted whole, and reminded of again once the quiet time is over.
    EXPECT_EQ(popups.calls, (QStringList{"show distance", "hide distance", "show posture", "show posture"}));
    EXPECT_EQ(controller.distanceBadSeconds(), 5);
    // Three verdicts of 20 s each. All three are counted, but only two raise a pop-up because one
    // falls into the quiet time.
    EXPECT_EQ(controller.headTiltSeconds().at(1), 60);

    popups.calls.clear();
    clock.advanceSeconds(45 * 60);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30", "rest 60"}));

    popups.calls.clear();
    // One second over the 20-minute limit, so the next reminder is again the one for 30 minutes.
    // The day total goes on regardless: 20 + 45 + 30 = 95.
    rig.lockFor(1201 * 1000);
    clock.advanceSeconds(30 * 60);
    EXPECT_EQ(popups.calls, (QStringList{"rest 30"}));
    EXPECT_EQ(controller.workTime().workMinutes(), 95);
}

} // namespace

} // namespace monitor::test
