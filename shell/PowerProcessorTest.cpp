/*
 * Runs the real PowerProcessor and power source against a mocked UPower service and checks what a
 * change of power does to the settings, the shared application state, the notices and the signals.
 * A test calls start() first, which resets the state, builds source and processor and makes the
 * first check. setOnBattery() then changes the mock's property, which travels over the bus to the
 * source and on to the processor. Settings and application state are shared by the whole process,
 * so a test that skips start() would see what an earlier one left.
 */
#include "PowerProcessor.h"

#include "AppState.h"
#include "PrivateBus.h"
#include "ScreenManager.h"
#include "SettingsModel.h"
#include "SnoozeTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shell::test {

namespace {

using Kind = SnoozeNoticeKind;

// Used both as the bus name of the mock and as the interface that carries OnBattery.
const QString kUPower = QStringLiteral("org.freedesktop.UPower");

// Bus signals are delivered by the Qt event loop, so each round handles pending events before it
// asks the condition.
bool eventually(const std::function<bool()>& condition)
{
    return platform::test::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// The profile in force now, which a snooze changes; childProfile holds the stored choice it is
// compared with.
const settings::ModeProfile& active()
{
    return settings::settingsModel().active;
}

// The battery snooze against UPower (python-dbusmock) on a private bus standing in for the
// system bus; the notices are recorded, not shown.
class PowerProcessorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::test::ensureCoreApplication();
        // One bus serves the whole suite, while SetUp() starts a UPower mock for each test.
        systemBus = std::make_unique<platform::test::PrivateSystemBus>();
    }
    static void TearDownTestSuite() { systemBus.reset(); }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so a missing daemon or mock is
        // reported once and not as a chain of later failures.
        ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
        upower = bus.startMock({QStringLiteral("--template"), QStringLiteral("upower")}, kUPower);
        ASSERT_TRUE(upower);
    }

    // Builds the watcher as the program does, after the settings are read.
    void start(const SnoozeFeatures& on = {true, true, false})
    {
        resetSnoozeState(on);
        source = platform::createPowerSource();
        processor = std::make_unique<PowerProcessor>(*source, notices);
        // Switch signals are logged as feature name plus sign, so distance going off is
        // "distance-". One comparison of the list then checks which signals came, how many and in
        // what order.
        QObject::connect(processor.get(), &PowerProcessor::sigEnableDistance,
                         [this](bool on) { enabled.push_back("distance" + std::string(on ? "+" : "-")); });
        QObject::connect(processor.get(), &PowerProcessor::sigEnablePosture,
                         [this](bool on) { enabled.push_back("posture" + std::string(on ? "+" : "-")); });
        QObject::connect(processor.get(), &PowerProcessor::sigEnableAttention,
                         [this](bool on) { enabled.push_back("attention" + std::string(on ? "+" : "-")); });
        QObject::connect(processor.get(), &PowerProcessor::sigRestorePowerPluginStatus,
                         [this] { ++restores; });
        QObject::connect(processor.get(), &PowerProcessor::sigSwitchStatusChanged,
                         [this] { ++statusChanges; });
        // Comes after the connections, so that anything the first check emits is recorded too.
        processor->checkPower();
    }

    // Changes OnBattery and waits until the processor has seen it (it checks on the source's signal).
    void setOnBattery(bool onBattery)
    {
        const QString error = bus.updateMockProperties(kUPower, QStringLiteral("/org/freedesktop/UPower"),
                                                       kUPower, {{QStringLiteral("OnBattery"), onBattery}});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const auto expected = onBattery ? platform::PowerState::OnBattery : platform::PowerState::OnMains;
        // The new value crosses the bus and the event loop before it counts; a check straight
        // after the update would still read the old state.
        ASSERT_TRUE(eventually([&] { return source->state() == expected; }));
    }

    static inline std::unique_ptr<platform::test::PrivateSystemBus> systemBus;
    // Bound when a fixture is constructed, which GoogleTest does after SetUpTestSuite(), so the
    // bus already exists.
    platform::test::PrivateBus& bus = *systemBus;
    std::unique_ptr<platform::test::ServiceProcess> upower;
    RecordingNotices notices;
    // Declared before the processor, which keeps a reference to it, so that at teardown the
    // processor is destroyed first.
    std::unique_ptr<platform::PowerSource> source;
    std::unique_ptr<PowerProcessor> processor;
    std::vector<std::string> enabled;
    // The counters start at zero because each test gets a new fixture; start() itself does not
    // clear them.
    int restores = 0;
    int statusChanges = 0;
};

// The full round trip with distance and posture on and attention off. Attention must stay out of
// it at both ends: not signalled, not named in a notice and not switched on when mains power
// returns.
TEST_F(PowerProcessorTest, UnpluggingSwitchesTheCameraFeaturesOffAndPluggingInBringsThemBack)
{
    start({true, true, false});
    ASSERT_TRUE(notices.shown.empty());

    setOnBattery(true);
    ASSERT_EQ(notices.kinds(), std::vector<Kind>{Kind::Battery});
    EXPECT_EQ(snoozeNoticeText(Kind::Battery, notices.shown[0].features),
              QStringLiteral("The power adapter is unplugged. To save power, distance and posture reminders "
                             "will be off for now."));
    EXPECT_TRUE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(appState().powerSnoozeActive);
    EXPECT_FALSE(active().distanceCalculateEnabled || active().postureCalculateEnabled ||
                 active().attentionCalculateEnabled);
    // The snooze clears the camera switches alone; other values of the active profile, such as the
    // work time, still match the child profile.
    EXPECT_EQ(active().workTimeDuration, settings::settingsModel().childProfile.workTimeDuration);
    EXPECT_EQ(enabled, (std::vector<std::string>{"distance-", "posture-"}));
    EXPECT_EQ(statusChanges, 1);
    EXPECT_TRUE(settings::settingsModel().childProfile.distanceCalculateEnabled) << "stored choice untouched";
    // No key may be written: a stored snooze would outlive the program and look like the user's
    // own choice.
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(QLatin1Char(' ')).toStdString();

    setOnBattery(false);
    ASSERT_EQ(notices.kinds(), (std::vector<Kind>{Kind::Battery, Kind::PowerBack}));
    EXPECT_EQ(snoozeNoticeText(Kind::PowerBack, notices.shown[1].features),
              QStringLiteral(
                  "The power adapter is plugged in again, so distance and posture reminders are back on."));
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_FALSE(appState().powerSnoozeActive);
    EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled);
    EXPECT_FALSE(active().attentionCalculateEnabled);
    EXPECT_EQ(restores, 1);
    // Two in all, one for the start of the snooze and one for its end.
    EXPECT_EQ(statusChanges, 2);
    EXPECT_TRUE(storedKeys().isEmpty());
}

// Being on battery is not enough for a snooze: with no feature to rest there is no state change,
// no notice and no signal.
TEST_F(PowerProcessorTest, NothingToSnoozeWithEveryCameraFeatureOff)
{
    start({false, false, false});
    setOnBattery(true);
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_EQ(statusChanges, 0);
}

// Mains power alone does not end the snooze while an external monitor is present. The features
// stay off, and no power-back notice may claim otherwise.
TEST_F(PowerProcessorTest, PluggingInWithAnExternalMonitorKeepsTheSnooze)
{
    start();
    appState().externalMonitorPresent = true;
    setOnBattery(true);
    ASSERT_TRUE(settings::settingsModel().snoozeActive);

    setOnBattery(false);
    EXPECT_TRUE(settings::settingsModel().snoozeActive);
    EXPECT_FALSE(active().distanceCalculateEnabled);
    EXPECT_EQ(notices.kinds(), std::vector<Kind>{Kind::Battery});
}

// Silencing the notices and snoozing are separate: after the user's choice a whole further round
// of plugging in and unplugging must switch the features as before, with the notice count staying
// at one.
TEST_F(PowerProcessorTest, NoMoreRemindersSilencesLaterNoticesButNotTheSnooze)
{
    start();
    setOnBattery(true);
    ASSERT_EQ(notices.shown.size(), 1u);
    stopSnoozeNotices(SnoozeCause::Power); // the notice's "不再提醒"
    EXPECT_FALSE(settings::settingsModel().canPowerUnPluginHintShow);
    // Exactly one key is stored, the user's choice about notices; the running snooze is still not
    // written.
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("canPowerUnPluginHintShow")});
    EXPECT_TRUE(settings::settingsModel().snoozeActive);

    setOnBattery(false);
    EXPECT_TRUE(active().distanceCalculateEnabled) << "the snooze still ends";
    setOnBattery(true);
    EXPECT_TRUE(settings::settingsModel().snoozeActive) << "and starts again";
    EXPECT_FALSE(active().distanceCalculateEnabled);
    EXPECT_EQ(notices.shown.size(), 1u) << "no power-back and no second battery notice";
}

TEST_F(PowerProcessorTest, KeepOnEndsTheSnoozeOnBattery)
{
    start({false, true, true});
    setOnBattery(true);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(enabled, (std::vector<std::string>{"posture-", "attention-"}));

    // Calls the action the notice was given, as its button would. The mock still reports battery,
    // so the snooze ends by the user's decision and not by a change of power.
    notices.shown[0].keepOn();
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(active().postureCalculateEnabled && active().attentionCalculateEnabled);
    EXPECT_EQ(restores, 1);
    EXPECT_TRUE(storedKeys().isEmpty());
}

// Goes through the setting in three steps: off before unplugging prevents the snooze, on while on
// battery starts it at once, and off again ends it.
TEST_F(PowerProcessorTest, TheSnoozeSettingDecidesOnBattery)
{
    start();
    settings::settingsModel().snoozeUnplugin = false;
    // A change of the setting brings no power event, so the processor has to be told to look
    // again.
    processor->onSigSnoozePluginChanged();
    setOnBattery(true);
    EXPECT_FALSE(settings::settingsModel().snoozeActive) << "not wanted";
    EXPECT_TRUE(notices.shown.empty());

    settings::settingsModel().snoozeUnplugin = true;
    processor->onSigSnoozePluginChanged();
    EXPECT_TRUE(settings::settingsModel().snoozeActive) << "wanted now, on battery";
    EXPECT_FALSE(appState().powerConnected);

    settings::settingsModel().snoozeUnplugin = false;
    processor->onSigSnoozePluginChanged();
    EXPECT_FALSE(settings::settingsModel().snoozeActive) << "switched off while on battery";
    EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled);
    // UPower still reports battery here, yet the flag is true: it follows the battery snooze and
    // must not be read as the state of the plug.
    EXPECT_TRUE(appState().powerConnected);
}

// The setting goes off while an external monitor holds the snooze, so neither that nor mains power
// ends it. The next unplugging finds a battery snooze nobody wants and must end it with the
// features switched back on.
TEST_F(PowerProcessorTest, ABatterySnoozeNoLongerWantedEndsWithTheFeaturesBack)
{
    start();
    appState().externalMonitorPresent = true; // holds the snooze when the setting goes off
    setOnBattery(true);
    settings::settingsModel().snoozeUnplugin = false;
    processor->onSigSnoozePluginChanged();
    setOnBattery(false);
    ASSERT_TRUE(settings::settingsModel().snoozeActive);

    setOnBattery(true);
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(active().distanceCalculateEnabled && active().postureCalculateEnabled)
        << "not left switched off outside a snooze";
    EXPECT_EQ(restores, 1);
}

// Both causes meet here: a second screen starts the snooze, then power is lost, then the screen
// goes. With the battery snooze allowed, the features keep resting; without it, they return
// although the machine is on battery.
TEST_F(PowerProcessorTest, OnBatteryRemovingTheMonitorEndsItsSnoozeUnlessTheBatterySnoozeHolds)
{
    struct Case {
        bool snoozeUnplugin;
        bool snoozeAfterRemoval;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.snoozeUnplugin ? "snooze on battery" : "no snooze on battery");
        start();
        settings::settingsModel().snoozeUnplugin = c.snoozeUnplugin;
        int screens = 2;
        // The screen count is read through the captured variable, so assigning to it and calling
        // onCheckScreen() stands for plugging a monitor in or out.
        ScreenManager screenManager(notices, [&] { return screens; });
        screenManager.onCheckScreen();
        ASSERT_TRUE(appState().monitorSnoozeActive);
        setOnBattery(true);

        screens = 1;
        screenManager.onCheckScreen();
        EXPECT_EQ(settings::settingsModel().snoozeActive, c.snoozeAfterRemoval);
        EXPECT_EQ(active().distanceCalculateEnabled, !c.snoozeAfterRemoval);
        setOnBattery(false);
        // Neither cause is left, so both cases must end without a snooze, whichever way they got
        // here.
        EXPECT_FALSE(settings::settingsModel().snoozeActive) << "mains and one monitor";
    }
}

} // namespace

} // namespace shell::test
