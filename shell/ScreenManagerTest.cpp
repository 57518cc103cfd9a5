/*
 * Drives the monitor snooze through attaching, removing, setting changes and quitting, with a
 * faked monitor count. A test sets `screens`, calls onCheckScreen() in place of waiting for the
 * timer, and then checks three things: the global settings and application state, the recorded
 * notices, and the signals collected in the fixture. Settings and state are global, so start() has
 * to reset them before each run.
 */
#include "ScreenManager.h"

#include "AppState.h"
#include "ServiceProcess.h"
#include "SettingsModel.h"
#include "SnoozeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shell::test {

namespace {

using Kind = SnoozeNoticeKind;

const settings::ModeProfile& active()
{
    return settings::settingsModel().active;
}

// The monitor snooze with a monitor count the test sets; onCheckScreen() is the timer's tick.
class ScreenManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::test::ensureCoreApplication(); } // for the timer

    // Resets the global state before creating the manager, because the constructor copies the
    // active features as those to restore at quit. The counter reads `screens` anew on each call,
    // so a test just assigns the member.
    void start(const SnoozeFeatures& on = {true, true, false})
    {
        resetSnoozeState(on);
        manager = std::make_unique<ScreenManager>(notices, [this] { return screens; });
        QObject::connect(manager.get(), &ScreenManager::sigScreenCountChanged,
                         [this](int count) { counts.push_back(count); });
        QObject::connect(manager.get(), &ScreenManager::sigRestoreNoExMonitorStatus, [this] { ++restores; });
        QObject::connect(manager.get(), &ScreenManager::sigEnableDistance,
                         [this](bool on) { distance.push_back(on); });
        // With one screen this first check equals the manager's initial count of 1, so it reports
        // nothing and `counts` stays empty.
        manager->onCheckScreen();
    }

    int screens = 1;
    RecordingNotices notices;
    std::unique_ptr<ScreenManager> manager;
    std::vector<int> counts;
    std::vector<bool> distance;
    int restores = 0;
};

TEST_F(ScreenManagerTest, ASecondMonitorSnoozesTheCameraFeaturesUntilItGoes)
{
    start({true, true, false});
    screens = 2;
    manager->onCheckScreen();
    EXPECT_TRUE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(appState().monitorSnoozeActive);
    EXPECT_TRUE(appState().externalMonitorPresent);
    EXPECT_FALSE(active().distanceCalculateEnabled || active().postureCalculateEnabled);
    // The snooze is expected to announce the distance switch once, as off.
    EXPECT_EQ(distance, std::vector<bool>{false});
    ASSERT_EQ(notices.kinds(), std::vector<Kind>{Kind::MonitorAttached});

    screens = 1;
    manager->onCheckScreen();
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_FALSE(appState().externalMonitorPresent);
    EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled);
    EXPECT_EQ(restores, 1);
    ASSERT_EQ(notices.kinds(), (std::vector<Kind>{Kind::MonitorAttached, Kind::MonitorRemoved}));
    EXPECT_EQ(snoozeNoticeText(Kind::MonitorRemoved, notices.shown[1].features),
              QStringLiteral(
                  "The external monitor is disconnected, so distance and posture reminders are back on."));
    EXPECT_EQ(counts, (std::vector<int>{2, 1}));
    // Starting and ending a snooze is expected to leave no stored key behind.
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(ScreenManagerTest, MonitorChangesThatLeaveTheFeaturesAlone)
{
    struct Case {
        const char* what;
        bool snoozeExMonitor;
        std::vector<int> screensBetweenTicks; // the last one is what the tick counts
        std::vector<int> countsReported;
    };
    // In the first case the count is still reported as 2, since the signal does not depend on the
    // setting. In the second the tick sees 1, the same as before, and reports nothing.
    const Case cases[] = {
        {"snooze with an external monitor switched off", false, {2}, {2}},
        {"attached and removed within one timer period", true, {2, 1}, {}},
        {"still one monitor", true, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        settings::settingsModel().snoozeExMonitor = c.snoozeExMonitor;
        for (const int n : c.screensBetweenTicks)
            screens = n;
        manager->onCheckScreen();
        EXPECT_FALSE(settings::settingsModel().snoozeActive);
        EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled);
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_TRUE(distance.empty());
        EXPECT_EQ(counts, c.countsReported);
        // The fixture lives on through the loop, so the count and the record go back to their
        // first values before the next start().
        counts.clear();
        screens = 1;
    }
}

TEST_F(ScreenManagerTest, TheSettingStartsAndEndsTheSnoozeWhileTheMonitorIsThere)
{
    start();
    settings::settingsModel().snoozeExMonitor = false;
    screens = 2;
    manager->onCheckScreen();
    ASSERT_FALSE(settings::settingsModel().snoozeActive);

    settings::settingsModel().snoozeExMonitor = true;
    // The count is still 2 and already known, so here the setting alone starts the snooze.
    manager->onSigSnoozeExMonitorChanged();
    EXPECT_TRUE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(appState().externalMonitorPresent);

    settings::settingsModel().snoozeExMonitor = false;
    manager->onSigSnoozeExMonitorChanged();
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_FALSE(appState().externalMonitorPresent);
    EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled);
}

TEST_F(ScreenManagerTest, RemovingTheMonitorOnBatteryKeepsTheSnooze)
{
    start();
    screens = 2;
    manager->onCheckScreen();
    // Power goes after the snooze has begun; the removal then skips leaveSnooze() and the features
    // stay off.
    appState().powerConnected = false;
    screens = 1;
    manager->onCheckScreen();
    EXPECT_TRUE(settings::settingsModel().snoozeActive);
    EXPECT_FALSE(active().distanceCalculateEnabled);
}

TEST_F(ScreenManagerTest, QuitWithSeveralMonitorsPutsTheStartSwitchesBackOnce)
{
    // Posture starts off, which tells restoring the start values apart from switching everything
    // on.
    start({true, false, true});
    screens = 2;
    manager->onCheckScreen();
    ASSERT_FALSE(active().distanceCalculateEnabled || active().attentionCalculateEnabled);

    manager->restoreCameraSwitchesAtQuit();
    EXPECT_TRUE(settings::settingsModel().MoreScreenStatus);
    EXPECT_TRUE(active().distanceCalculateEnabled && active().attentionCalculateEnabled);
    EXPECT_FALSE(active().postureCalculateEnabled);

    // Only the first time: once "MoreScreenStatus" is set, quitting leaves the switches alone.
    settings::settingsModel().active.distanceCalculateEnabled = false;
    // Two monitors are still attached, so it is MoreScreenStatus alone that stops this second
    // call.
    manager->restoreCameraSwitchesAtQuit();
    EXPECT_FALSE(active().distanceCalculateEnabled);
}

} // namespace

} // namespace shell::test
