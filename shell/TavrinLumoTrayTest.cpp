// The tray menu's switches and pause, and what its tooltip says, on simulated time.

#include "TavrinLumoTray.h"

#include "Clock.h"
#include "EngineTestFakes.h"
#include "FeatureSwitches.h"
#include "ReminderEngine.h"
#include "SettingsModel.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <gtest/gtest.h>

namespace shell {
namespace {

class TavrinLumoTrayTest : public testing::Test {
protected:
    // QApplication keeps references to argc and argv for its whole life, so all three are static
    // instead of locals of this function. An application that already exists in the process is
    // reused, since Qt allows only one.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "TavrinLumoTrayTest";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        // Qt finds the settings folder once per process, so the whole suite shares one.
        s_config = new platform::test::TempDir("lumo-tray-test");
        s_configHome = new platform::test::ScopedEnv("XDG_CONFIG_HOME", s_config->path());
    }

    static void TearDownTestSuite()
    {
        // The reverse of the order of creation: the environment object goes before the folder
        // whose path it was given.
        delete s_configHome;
        delete s_config;
    }

    // The fixture's members, tray included, are already built when this runs. The model is written
    // directly here, past the switches, so resync() must follow to bring them in line with it. The
    // camera counts as allowed, so that switching on a camera feature in a test needs no question.
    void SetUp() override
    {
        model.active.restCalculateEnabled = model.active.distanceCalculateEnabled = false;
        model.active.postureCalculateEnabled = model.active.attentionCalculateEnabled = false;
        model.active.distancePopEnabled = true;
        model.cameraEnabled = true;
        switches.resync();
    }

    static platform::test::TempDir* s_config;
    static platform::test::ScopedEnv* s_configHome;
    // Time moves only through advanceSeconds(), so an hour's pause takes no real time.
    monitor::SimulatedClock clock;
    settings::SettingsModel model;
    monitor::test::RecordingPopups popups;
    monitor::test::FakeVoice voice;
    // Takes the clock, model, popups and voice declared above, so it must stay below them: members
    // are built in this order and destroyed in reverse.
    monitor::ReminderEngine reminders{clock, model, popups, voice, [] { return false; }};
    FeatureSwitches switches{model};
    QWidget window;
    // Declared last, so it is destroyed first, while the switches, the engine and the window still
    // exist.
    TavrinLumoTray tray{switches, reminders, &window};
};

platform::test::TempDir* TavrinLumoTrayTest::s_config = nullptr;
platform::test::ScopedEnv* TavrinLumoTrayTest::s_configHome = nullptr;

TEST_F(TavrinLumoTrayTest, CheckItemsSwitchTheFeaturesAndFollowThem)
{
    QAction* distance = tray.featureAction(Feature::Distance);
    distance->trigger();
    EXPECT_TRUE(model.active.distanceCalculateEnabled);
    EXPECT_TRUE(distance->isChecked());

    // Switched elsewhere (the settings page, the hot-key utility): the menu follows.
    switches.setFeature(Feature::Rest, true);
    EXPECT_TRUE(tray.featureAction(Feature::Rest)->isChecked());
    distance->trigger();
    EXPECT_FALSE(model.active.distanceCalculateEnabled);
    EXPECT_FALSE(distance->isChecked());
}

// Triggering a checkable action makes Qt toggle its check mark before any handler runs. After a
// refusal the tray therefore has to take the mark back, as the feature itself never went on.
TEST_F(TavrinLumoTrayTest, ARefusedCameraLeavesTheItemUnchecked)
{
    model.cameraEnabled = false;
    switches.setCameraAsker([] { return false; });
    tray.featureAction(Feature::Posture)->trigger();
    EXPECT_FALSE(model.active.postureCalculateEnabled);
    EXPECT_FALSE(tray.featureAction(Feature::Posture)->isChecked());
}

TEST_F(TavrinLumoTrayTest, TheTooltipNamesTheProgramAndWhatIsOn)
{
    // The rows cover no, two and four names, which fixes both separators: with rest and posture
    // on, the text is "break and posture"; with all four on, commas come first and "and" stands
    // only before the last.
    const struct {
        bool rest, distance, posture, attention;
        const char* tip;
    } cases[] = {
        {false, false, false, false, "Tavrin Lumo: all reminders are off"},
        {true, false, true, false, "Tavrin Lumo: break and posture reminders on"},
        {true, true, true, true, "Tavrin Lumo: break, distance, posture and attention reminders on"},
    };
    // Each row sets all four features, so nothing is left over from the row before.
    for (const auto& c : cases) {
        switches.setFeature(Feature::Rest, c.rest);
        switches.setFeature(Feature::Distance, c.distance);
        switches.setFeature(Feature::Posture, c.posture);
        switches.setFeature(Feature::Attention, c.attention);
        EXPECT_EQ(tray.icon()->toolTip().toStdString(), c.tip);
    }
}

// English says "and" before the last reminder; the Chinese joins them all with "、".
TEST_F(TavrinLumoTrayTest, UnderTheChineseTranslationTheTooltipListsTheRemindersAlike)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    switches.setFeature(Feature::Rest, true);
    switches.setFeature(Feature::Distance, true);
    switches.setFeature(Feature::Posture, true);
    // Three names are left, enough to show that the last separator is the same as the first.
    switches.setFeature(Feature::Attention, false);
    // The text is taken while the translator is installed and compared only after its removal, so
    // a failed comparison cannot leave Chinese texts to the tests that follow.
    const QString tip = tray.toolTipText();
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(tip, QString::fromUtf8("Tavrin Lumo：已开启休息、距离、坐姿提醒"));
}

// The camera message takes the place of the list of features without changing any switch, so
// clearing the failure brings back the posture text.
TEST_F(TavrinLumoTrayTest, TheTooltipSaysWhenTheCameraCannotBeOpened)
{
    switches.setFeature(Feature::Posture, true);
    tray.setCameraFailed(true);
    EXPECT_EQ(tray.icon()->toolTip().toStdString(),
              "Tavrin Lumo: the camera cannot be opened, so distance, posture and attention reminders are "
              "unavailable");
    tray.setCameraFailed(false);
    EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Tavrin Lumo: posture reminders on");
}

TEST_F(TavrinLumoTrayTest, PausingForAnHourShowsTheTimeLeftAndEndsByItself)
{
    switches.setFeature(Feature::Distance, true);
    QAction* pause = tray.pauseAction();
    ASSERT_TRUE(pause->isEnabled());
    pause->trigger();
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Tavrin Lumo: reminders paused, 60 min left");
    // A reminder raised during the pause is dropped, not kept for later: the count is 0 here and
    // only 1 after the second one is raised at the end of the test.
    reminders.raiseReminder(monitor::ReminderKind::Distance);
    EXPECT_EQ(popups.count("show distance"), 0);

    clock.advanceSeconds(45 * 60);
    EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Tavrin Lumo: reminders paused, 15 min left");
    // 45 and 15 minutes make the full 3600 seconds, at which the pause ends with no further
    // trigger.
    clock.advanceSeconds(15 * 60);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Tavrin Lumo: distance reminders on");
    reminders.raiseReminder(monitor::ReminderKind::Distance);
    EXPECT_EQ(popups.count("show distance"), 1);
}

TEST_F(TavrinLumoTrayTest, UncheckingThePauseResumesAtOnceAndWithoutCameraRemindersThereIsNothingToPause)
{
    EXPECT_FALSE(tray.pauseAction()->isEnabled()); // only rest could remind, and it is not paused
    switches.setFeature(Feature::Attention, true);
    // The first trigger starts the pause and the second, ten minutes later, ends it with 50
    // minutes still to run.
    tray.pauseAction()->trigger();
    clock.advanceSeconds(10 * 60);
    tray.pauseAction()->trigger();
    EXPECT_FALSE(reminders.remindersPaused());
    EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Tavrin Lumo: attention reminders on");
}

} // namespace
} // namespace shell
