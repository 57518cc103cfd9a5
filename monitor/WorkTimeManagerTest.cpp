#include "WorkTimeManager.h"

#include "Clock.h"
#include "EngineTestFakes.h"
#include "SettingsModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace monitor::test {

namespace {

class WorkTimeManagerTest : public ::testing::Test {
protected:
    WorkTimeManagerTest() { work.startWorkTimer(); }

    void lockFor(qint64 ms) { lockSessionFor(clock, locked, work, ms); }

    SimulatedClock clock;
    settings::SettingsModel settings;
    bool locked = false;
    int lockReads = 0;
    WorkTimeManager work{clock, settings, [this] {
                             ++lockReads;
                             return locked;
                         }};
};

TEST_F(WorkTimeManagerTest, MinuteAndTwoMinuteSignalsFollowWorkSeconds)
{
    QSignalSpy minutes(&work, &WorkTimeManager::SigOneMinute);
    QSignalSpy twoMinutes(&work, &WorkTimeManager::SigFiveMinutes);
    std::vector<int> twoMinuteMarks;
    // Notes the total at the moment of each signal, which pins when it comes and not just how
    // often: every 120 seconds.
    QObject::connect(&work, &WorkTimeManager::SigFiveMinutes,
                     [&] { twoMinuteMarks.push_back(work.workSecondsToday()); });

    clock.advanceSeconds(59);
    EXPECT_EQ(minutes.count(), 0);
    // 59 + 302 makes 361 seconds, one past the sixth minute: six minute signals and three
    // two-minute ones.
    clock.advanceSeconds(6 * 60 + 1 - 59);

    EXPECT_EQ(minutes.count(), 6);
    EXPECT_EQ(twoMinutes.count(), 3);
    EXPECT_EQ(twoMinuteMarks, (std::vector<int>{120, 240, 360}));
    EXPECT_EQ(work.workMinutes(), 6);
    EXPECT_EQ(work.continuousMinutes(), 6);
}

struct MeasuredCase {
    const char* name;
    bool person;
    bool distanceOn;
    bool postureOn;
    int distanceSeconds;
    int postureSeconds;
};

class WorkTimeMeasured : public WorkTimeManagerTest, public ::testing::WithParamInterface<MeasuredCase> {};

TEST_P(WorkTimeMeasured, CountsWatchedSecondsOnlyWithAPerson)
{
    const MeasuredCase& c = GetParam();
    settings.active.distanceCalculateEnabled = c.distanceOn;
    settings.active.postureCalculateEnabled = c.postureOn;
    work.setPersonPresent(c.person);
    clock.advanceSeconds(10);
    EXPECT_EQ(work.distanceMeasured(), c.distanceSeconds);
    EXPECT_EQ(work.postureMeasured(), c.postureSeconds);
    // The total reaches 10 in every case; a missing person holds back the two measured counts, not
    // work time.
    EXPECT_EQ(work.workSecondsToday(), 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkTimeMeasured,
                         ::testing::Values(MeasuredCase{"BothWatched", true, true, true, 10, 10},
                                           MeasuredCase{"Nobody", false, true, true, 0, 0},
                                           MeasuredCase{"DistanceOff", true, false, true, 0, 10},
                                           MeasuredCase{"PostureOff", true, true, false, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The values near the limit show it is judged in whole seconds: 1200.8 s still keeps the
// continuous time, 1201 s clears it.
struct LockCase {
    qint64 lockMs;
    bool resetsContinuous;
};

class WorkTimeLock : public WorkTimeManagerTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(WorkTimeLock, OnlyALockOfTwentyMinutesAndOneSecondIsABreak)
{
    clock.advanceSeconds(600);
    QSignalSpy lockSignals(&work, &WorkTimeManager::SigComputerLocked);

    lockFor(GetParam().lockMs);

    ASSERT_EQ(lockSignals.count(), 2);
    EXPECT_TRUE(lockSignals.at(0).at(0).toBool());
    EXPECT_FALSE(lockSignals.at(1).at(0).toBool());
    // Time does not count while locked.
    EXPECT_EQ(work.workSecondsToday(), 600);
    EXPECT_EQ(work.continuousSeconds(), GetParam().resetsContinuous ? 0 : 600);
    EXPECT_TRUE(work.isWorkTimerActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkTimeLock,
                         ::testing::Values(LockCase{1200000, false}, LockCase{1200800, false},
                                           LockCase{1201000, true}, LockCase{3600000, true}));

TEST_F(WorkTimeManagerTest, ReadsTheLockAtTheStepAfterAChangeAndWhenItBecomesABreak)
{
    clock.advanceSeconds(600);
    EXPECT_EQ(lockReads, 1) << "only the first step reads an unchanging lock";
    EXPECT_FALSE(work.isLockPollActive());

    locked = true;
    work.onSessionLockChanged();
    clock.advance(100);
    work.onSessionLockChanged(); // a second notice does not postpone the step
    clock.advance(WorkTimeManager::kLockPollMs - 101);
    EXPECT_TRUE(work.isWorkTimerActive());
    clock.advance(1);
    EXPECT_FALSE(work.isWorkTimerActive());
    EXPECT_EQ(lockReads, 2);

    // Still locked, with no further notice: the break begins at its own step.
    clock.advance(WorkTimeManager::kBreakLockMs - 1);
    EXPECT_EQ(work.continuousSeconds(), 600);
    clock.advance(1);
    EXPECT_EQ(work.continuousSeconds(), 0);
    EXPECT_EQ(lockReads, 3);
    clock.advanceSeconds(3600);
    EXPECT_EQ(lockReads, 3);
    EXPECT_FALSE(work.isLockPollActive());
}

TEST_F(WorkTimeManagerTest, DateChangeIsSignalledOnceWhenTheHandlerStartsTheNewDay)
{
    // 23:58:30 plus 89 seconds is 23:59:59, still the old day; two more reach 00:00:01, so one
    // second belongs to the new day.
    SimulatedClock lateClock(QDateTime(QDate(2024, 3, 7), QTime(23, 58, 30), Qt::UTC));
    WorkTimeManager late(lateClock, settings, [] { return false; });
    late.startWorkTimer();
    QSignalSpy dateChanged(&late, &WorkTimeManager::SigDateChanged);
    QObject::connect(&late, &WorkTimeManager::SigDateChanged, [&] { late.resetDay(); });

    lateClock.advanceSeconds(89);
    EXPECT_EQ(dateChanged.count(), 0);
    lateClock.advanceSeconds(2);

    EXPECT_EQ(dateChanged.count(), 1);
    EXPECT_EQ(late.currentDay(), QDate(2024, 3, 8));
    EXPECT_EQ(late.workSecondsToday(), 1);
    EXPECT_EQ(late.continuousSeconds(), 1);
}

TEST_F(WorkTimeManagerTest, DisplayOffStopsCountingAndStartsContinuousTimeAfresh)
{
    clock.advanceSeconds(300);
    work.setEnabled(false);
    EXPECT_FALSE(work.isWorkTimerActive());
    EXPECT_FALSE(work.isLockPollActive());
    clock.advanceSeconds(300);
    EXPECT_EQ(work.workSecondsToday(), 300);
    EXPECT_EQ(work.continuousSeconds(), 0);

    // Enabling is enough to resume, without another startWorkTimer(). The day's total goes from
    // 300 to 360, while the continuous count holds just the last 60.
    work.setEnabled(true);
    clock.advanceSeconds(60);
    EXPECT_EQ(work.workSecondsToday(), 360);
    EXPECT_EQ(work.continuousSeconds(), 60);
}

TEST_F(WorkTimeManagerTest, StoredTimeContinuesToday)
{
    // The first argument is in minutes, the others in seconds. 90 minutes are 5400 s and 30 more
    // make 5430, still 90 whole minutes. Stored time does not enter the continuous count.
    work.addStored(90, 1200, 800);
    clock.advanceSeconds(30);
    EXPECT_EQ(work.workMinutes(), 90);
    EXPECT_EQ(work.workSecondsToday(), 90 * 60 + 30);
    EXPECT_EQ(work.distanceMeasured(), 1200);
    EXPECT_EQ(work.postureMeasured(), 800);
    EXPECT_EQ(work.continuousSeconds(), 30);
}

} // namespace

} // namespace monitor::test
