#include "LumoApp.h"

#include "MainView.h"
#include "SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace shell {
namespace {

using Log = std::vector<std::string>;

// Both sides write into one log, so the order across them shows.
class FakeParts : public AppParts {
public:
    explicit FakeParts(Log& log) : m_log(log) {}
    void startModelInitialisation() override { m_log.push_back("models"); }
    void applyCameraShareSetting() override { m_log.push_back("camera share setting"); }
    void startCaptureIfWanted() override { m_log.push_back("capture"); }
    void startCapture() override { m_log.push_back("start capture"); }
    void trackFirstRunCamera(bool allowed) override
    {
        m_log.push_back(allowed ? "camera allowed" : "camera refused");
    }
    void createSnoozeWatchers() override { m_log.push_back("snooze watchers"); }
    void startUpdateCheck() override { m_log.push_back("update check"); }
    void startWorkTime() override { m_log.push_back("work time"); }
    void startSessionWatchers() override { m_log.push_back("session watchers"); }
    void installQuitSignals(std::function<void()> requested, std::function<void()> ending) override
    {
        m_log.push_back("quit signals");
        this->requested = std::move(requested);
        this->ending = std::move(ending);
    }
    void endUsageEvents() override { m_log.push_back("end usage events"); }
    void shutdownEngine() override { m_log.push_back("engine shutdown"); }
    void restoreCameraSwitches() override { m_log.push_back("restore camera switches"); }
    void quitUpdater() override { m_log.push_back("quit updater"); }
    void restartProgram() override { m_log.push_back("restart"); }

    std::function<void()> requested;
    std::function<void()> ending;

private:
    Log& m_log;
};

class FakeWindow : public AppWindow {
public:
    explicit FakeWindow(Log& log) : m_log(log) {}
    void buildWindow() override { m_log.push_back("build window"); }
    bool askCameraOnFirstRun() override
    {
        m_log.push_back("ask camera");
        return allowCamera;
    }
    void showFirstRunGuides() override { m_log.push_back("guides"); }

    bool allowCamera = true;
    void refreshSettingsPage() override { m_log.push_back("settings page"); }
    void refreshStatisticsPages() override { m_log.push_back("statistics pages"); }
    void runStartCommands() override { m_log.push_back("start commands"); }
    void showHiddenStartHint() override { m_log.push_back("hidden start hint"); }
    void openPort() override { m_log.push_back("port"); }
    void exitFromQuitSignal() override { m_log.push_back("exit"); }
    void closeWindows() override { m_log.push_back("close windows"); }

private:
    Log& m_log;
};

class LumoAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_system.isValid());
        qputenv("XDG_CONFIG_DIRS", m_system.path().toUtf8()); // no administrator's defaults
        store().clear();
    }
    void TearDown() override
    {
        store().clear();
        qunsetenv("XDG_CONFIG_DIRS");
    }

    static QSettings store()
    {
        return QSettings(QLatin1String(settings::SettingsStore::organisation()),
                         QLatin1String(settings::SettingsStore::application()));
    }

    QTemporaryDir m_system;
    Log m_log;
    FakeParts m_parts{m_log};
    FakeWindow m_window{m_log};
    settings::SettingsModel m_model;
};

TEST_F(LumoAppTest, StartsInItsOrder)
{
    struct Case {
        bool everLaunched;
        bool autoUpdate;
        bool showWindow;
        bool hint;
        Log log;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         true,
         {"models", "build window", "camera share setting", "capture", "settings page", "snooze watchers",
          "update check", "work time", "statistics pages", "start commands", "session watchers",
          "quit signals", "port"}},
        // The first run asks instead of capturing, and checks for updates only from the next start.
        {false,
         true,
         true,
         true,
         {"models", "build window", "camera share setting", "ask camera", "camera allowed", "start capture",
          "guides", "settings page", "snooze watchers", "work time", "statistics pages", "start commands",
          "session watchers", "quit signals", "port"}},
        {true,
         false,
         false,
         true,
         {"models", "build window", "camera share setting", "capture", "settings page", "snooze watchers",
          "work time", "statistics pages", "start commands", "session watchers", "hidden start hint",
          "quit signals", "port"}},
        {true,
         true,
         false,
         false,
         {"models", "build window", "camera share setting", "capture", "settings page", "snooze watchers",
          "update check", "work time", "statistics pages", "start commands", "session watchers",
          "quit signals", "port"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.everLaunched << c.autoUpdate << c.showWindow << c.hint);
        store().clear();
        store().setValue(settings::SettingsStore::name(settings::Key::EverLaunched), c.everLaunched);
        store().setValue(settings::SettingsStore::name(settings::Key::AutoUpdateEnabled), c.autoUpdate);
        store().setValue(settings::SettingsStore::name(settings::Key::CanAutoRunHintShow), c.hint);
        views::mainView().active = false;
        m_log.clear();
        LumoApp app(m_parts, m_model);
        app.start(m_window, c.showWindow);
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(app.everLaunched(), c.everLaunched);
        // Every start ends the first run for good.
        EXPECT_TRUE(store().value(settings::SettingsStore::name(settings::Key::EverLaunched)).toBool());
        EXPECT_TRUE(views::mainView().active);
    }
}

TEST_F(LumoAppTest, TheFirstRunsCameraAnswerDecidesEveryCameraFeatureOfBothModes)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        store().clear();
        m_log.clear();
        m_window.allowCamera = allowed;
        settings::SettingsModel model;
        LumoApp(m_parts, model).start(m_window, true);
        EXPECT_EQ(model.cameraEnabled, allowed);
        for (const settings::ModeProfile* p : {&model.active, &model.adultProfile, &model.childProfile}) {
            EXPECT_EQ(p->distanceCalculateEnabled && p->postureCalculateEnabled &&
                          p->attentionCalculateEnabled,
                      allowed);
            EXPECT_EQ(p->distanceCalculateEnabled || p->postureCalculateEnabled ||
                          p->attentionCalculateEnabled,
                      allowed);
        }
        EXPECT_EQ(model.childProfile.attentionVoiceEnabled, allowed);
        EXPECT_FALSE(model.adultProfile.attentionVoiceEnabled); // the adult default stays
        EXPECT_EQ(model.analysisSwitches().posture, allowed);
        EXPECT_EQ(store().value(QStringLiteral("attentionCalculateEnabled_Adult")).toBool(), allowed);
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "start capture"), allowed ? 1 : 0);
    }
}

TEST_F(LumoAppTest, AnAdministratorsSkipAsksNothingAndKeepsFeaturesOnlyWithAnAllowedCamera)
{
    struct Case {
        bool cameraAllowed;
        bool postureOn;
        bool attentionOn;
    };
    // The file turns attention off and leaves posture at its default (on).
    for (const Case& c : {Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(c.cameraAllowed);
        store().clear();
        {
            QSettings system(m_system.path() + QStringLiteral("/Tavrin/TavrinLumo.conf"),
                             QSettings::IniFormat);
            system.setValue(QStringLiteral("admin/skipFirstRun"), true);
            system.setValue(QStringLiteral("cameraEnabled"), c.cameraAllowed);
            system.setValue(QStringLiteral("attentionCalculateEnabled_Child"), false);
        }
        m_log.clear();
        settings::SettingsModel model;
        LumoApp app(m_parts, model);
        app.start(m_window, true);
        EXPECT_TRUE(app.everLaunched());
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "ask camera"), 0);
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "capture"), 1);
        EXPECT_EQ(model.active.postureCalculateEnabled, c.postureOn);
        EXPECT_EQ(model.active.attentionCalculateEnabled, c.attentionOn);
        EXPECT_EQ(model.analysisSwitches().posture, c.postureOn);
    }
}

TEST_F(LumoAppTest, QuitsOnceInItsOrderWhateverEndsTheProgram)
{
    LumoApp app(m_parts, m_model);
    app.start(m_window, true);
    m_model.adultMode = true;
    m_log.clear();

    m_parts.requested(); // SIGTERM: the window goes and ends the event loop
    EXPECT_EQ(m_log, Log{"exit"});
    m_log.clear();
    m_parts.ending();
    const Log quit{"end usage events", "engine shutdown", "restore camera switches", "quit updater",
                   "close windows"};
    EXPECT_EQ(m_log, quit);
    // The quit routine wrote the settings.
    EXPECT_TRUE(store().value(settings::SettingsStore::name(settings::Key::AdultMode)).toBool());
    app.quit();
    m_parts.ending();
    EXPECT_EQ(m_log, quit);
}

TEST_F(LumoAppTest, ARestartQuitsFirst)
{
    LumoApp app(m_parts, m_model);
    app.start(m_window, true);
    m_log.clear();
    app.restart();
    EXPECT_EQ(m_log, (Log{"end usage events", "engine shutdown", "restore camera switches", "quit updater",
                          "close windows", "restart"}));
}

} // namespace
} // namespace shell
