// The main window's closing rules and the running hint, on the offscreen platform.

#include "AdultPostureGuide.h"
#include "AnalysisContext.h"
#include "AppState.h"
#include "CaptureServiceFixture.h"
#include "DayStatisticWgt.h"
#include "DistanceWgt.h"
#include "EngineHost.h"
#include "FeatureSwitches.h"
#include "MainView.h"
#include "NewGuideWgt.h"
#include "RunningMessageBox.h"
#include "SettingPage.h"
#include "SettingsModel.h"
#include "TavrinLumo.h"
#include "TestSupport.h"
#include "UsageEventsTestSupport.h"
#include "UsageTracker.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace shell {
namespace {

// Lets a test choose whether there is a system tray, whatever the platform reports. The override
// and m_tray take effect only once the TavrinLumo constructor has returned: a call made inside
// that constructor would reach the base version.
class TestWindow : public TavrinLumo {
public:
    explicit TestWindow(bool tray, bool showWindow = true) : TavrinLumo(nullptr, showWindow), m_tray(tray) {}

protected:
    bool systemTrayAvailable() const override { return m_tray; }

private:
    bool m_tray;
};

// Qt finds the settings folder once per process, so the whole suite shares one.
struct PrivateEnvironment {
    // Must stay the first member: the variables below are built from its path, and it is destroyed
    // after them.
    platform::test::TempDir config{"lumo-window-test"};
    platform::test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path()};
    platform::test::ScopedEnv stateHome{"XDG_STATE_HOME", config.file("state")};
    platform::test::ScopedRuntimeDir runtime;
    // A frame channel of the suite's own, gone at the end, for the tests that start capturing.
    monitor::PrivateCaptureChannel channel;
    // No bus or sound server of the user's.
    platform::test::ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + config.file("none")};
    // Like the session bus and the sound server, this points at a socket path in the private
    // folder at which the suite creates nothing, so a connection has nothing to reach.
    platform::test::ScopedEnv systemBus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + config.file("none")};
    platform::test::ScopedEnv pulse{"PULSE_SERVER", "unix:" + config.file("none")};
};

class TavrinLumoWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes before the application object, so that Qt already finds the private folders and
        // addresses when it first reads the environment.
        s_environment = new PrivateEnvironment;
        static int argc = 1;
        static char name[] = "TavrinLumoWindowTest";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv); // lives as long as the process, like the program's
        // Many tests hide or close their only window, which must not make Qt ask the application
        // to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    static void TearDownTestSuite()
    {
        delete s_environment;
        s_environment = nullptr;
    }

    // Gives each test the same settings file: a program launched before, with the camera not
    // allowed. Truncating removes whatever the previous test stored. This has to happen before a
    // test builds its window or page.
    void SetUp() override
    {
        const platform::test::TempDir& config = s_environment->config;
        std::filesystem::create_directories(config.file("Tavrin"));
        // The path that QSettings uses for organisation "Tavrin" and application "TavrinLumo"
        // below XDG_CONFIG_HOME, so storedFlag() and the program read this very file.
        std::ofstream(config.file("Tavrin/TavrinLumo.conf"), std::ios::trunc)
            << "[General]\neverLaunched=true\ncameraEnabled=false\n";
        appState().dataDirectory = QString::fromStdString(config.file("data"));
        // The model is shared by the whole process and keeps what earlier tests wrote. Only the
        // two hint flags are restored here; a test that depends on other fields sets them itself.
        settings::SettingsModel& model = settings::settingsModel();
        model.canCloseHintShow = true;
        model.canAutoRunHintShow = true;
    }

    // Reads the settings file, not the model. A missing key counts as true, so a false result
    // proves that false was really written.
    static bool storedFlag(const char* key)
    {
        return QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
            .value(QLatin1String(key), true)
            .toBool();
    }

    static PrivateEnvironment* s_environment;
};

PrivateEnvironment* TavrinLumoWindowTest::s_environment = nullptr;

TEST_F(TavrinLumoWindowTest, ClosingHidesToTheTrayWithAHintUntilNotShownAgain)
{
    TestWindow window(true);
    window.show();
    ASSERT_TRUE(window.close() == false); // the close is refused: the program keeps running
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.trayIcon()->isVisible());
    RunningMessageBox* hint = window.runningMessageBox();
    ASSERT_NE(nullptr, hint);
    EXPECT_TRUE(hint->isVisible());
    // Mode 1 is the hint after closing; a hidden start uses mode 0.
    EXPECT_EQ(1, hint->mode());

    hint->findChild<QPushButton*>(QStringLiteral("btnNotShowAgain"))->click();
    EXPECT_FALSE(hint->isVisible());
    // The choice must reach both places: the model for the running program and the file for the
    // next start.
    EXPECT_FALSE(settings::settingsModel().canCloseHintShow);
    EXPECT_FALSE(storedFlag("canCloseHintShow"));

    // The second close still hides the window; only the hint stays away.
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TavrinLumoWindowTest, AHiddenStartHintsOnceEvenWhenTheCameraOpensAgain)
{
    // The stored defaults watch posture, so the hint waits for the camera.
    TestWindow window(true, false);
    RunningMessageBox* hint = window.runningMessageBox();
    ASSERT_NE(nullptr, hint);
    EXPECT_FALSE(hint->isVisible()); // waits for the camera
    // The test calls the handler itself, so no camera is needed.
    window.onCameraOpened();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(0, hint->mode());
    // Hidden by hand, so that a hint seen after the second opening could only have been shown
    // anew.
    hint->hide();
    // The camera service restarted and the camera opened once more.
    window.onCameraOpened();
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TavrinLumoWindowTest, TheCrossOfADetailWindowClosesOnlyThatWindow)
{
    TestWindow window(true);
    window.show();
    auto* today = window.findChild<views::DayStatisticWgt*>(QStringLiteral("pageToday"));
    ASSERT_NE(nullptr, today);
    // Both passes use the same main window, so the second also depends on the first having brought
    // it back.
    for (const char* detail : {"distance", "posture"}) {
        if (QLatin1String(detail) == QLatin1String("distance"))
            today->onBtnDistanceDetailClicked();
        else
            today->onBtnPostureDetailClicked();
        EXPECT_FALSE(window.isVisible()) << detail << ": the detail window stands in for the main window";
        QWidget* open = nullptr;
        // A detail window is looked for among all top-level widgets; the visibility check passes
        // over one that an earlier pass left hidden.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<views::DetailWindow*>(top) && top->isVisible())
                open = top;
        ASSERT_NE(nullptr, open) << detail;
        open->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        EXPECT_FALSE(open->isVisible()) << detail;
        EXPECT_TRUE(window.isVisible()) << detail;
        EXPECT_TRUE(views::mainView().active) << detail;
        // Closing a detail window must not count as closing the main window, so no hint may show.
        // The hint may not exist yet, hence the null check.
        EXPECT_TRUE(window.runningMessageBox() == nullptr || !window.runningMessageBox()->isVisible())
            << detail;
    }
}

TEST_F(TavrinLumoWindowTest, TheNewUserGuideNamesEachCardOnItAndKeepsItsButtonsOffTheCards)
{
    // As after a camera refusal: the live cards would say "off".
    settings::ModeProfile& active = settings::settingsModel().active;
    // Built before the switches are turned off, so that they stay off whatever the constructor
    // puts into the model.
    TestWindow window(true, false);
    active.distanceCalculateEnabled = active.postureCalculateEnabled = false;
    // A copy, while active is a reference to the live profile: the comparison below would
    // otherwise compare the profile with itself.
    const settings::ModeProfile before = active;
    std::unique_ptr<NewGuideWgt> guide = window.createNewGuide();
    EXPECT_EQ(before, active) << "the sample leaves the user's switches alone";
    guide->show();
    const NewGuideWgt::Targets& targets = guide->targets();
    ASSERT_TRUE(targets.buttonArea.isValid());
    for (const QRect& card : {targets.distanceCard, targets.postureCard})
        EXPECT_FALSE(card.intersects(targets.buttonArea));
    for (QLabel* label : guide->findChildren<QLabel*>()) {
        // The label is only the text inside a call-out, so the rectangle of its parent widget is
        // what has to lie on the card.
        const QRect callOut = label->parentWidget()->geometry();
        // Call-outs are recognised by their English text and other labels are passed over, so a
        // change of wording in the guide has to be made here too.
        if (label->text() == QStringLiteral("Click for distance details"))
            EXPECT_TRUE(targets.distanceCard.contains(callOut));
        if (label->text() == QStringLiteral("Click for posture details"))
            EXPECT_TRUE(targets.postureCard.contains(callOut));
    }
    // Checks the buttons at step 0, moves on with btnNext, then checks them again at step 1. A
    // button hidden at a step is not measured.
    for (int step = 0; step < 2; ++step) {
        for (const char* name : {"btnNext", "btnSkip"}) {
            const auto* button = guide->findChild<QPushButton*>(QLatin1String(name));
            if (button->isVisible())
                EXPECT_TRUE(targets.buttonArea.contains(button->geometry())) << name << " at step " << step;
        }
        guide->findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
    }
}

// Without a tray icon a hidden window could not be brought back from there, so it stays within
// reach as a minimised one. Qt still counts a minimised window as visible, which is why both
// states are checked.
TEST_F(TavrinLumoWindowTest, WithoutATrayClosingMinimisesInsteadOfHiding)
{
    TestWindow window(false);
    window.show();
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_EQ(nullptr, window.runningMessageBox());
}

TEST_F(TavrinLumoWindowTest, DayButtonsSelectTheirPagesAndSettingsComesBackToHome)
{
    TestWindow window(true);
    window.show();
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    auto* mainPages = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidgetMain"));
    ASSERT_NE(nullptr, pages);
    ASSERT_NE(nullptr, mainPages);
    // Today comes last, after the 30-day page, so that selecting it is a real change of page.
    const std::pair<const char*, const char*> tabs[] = {{"btnYesterday", "pageYesterday"},
                                                        {"btnPast7Days", "pagePast7Days"},
                                                        {"btnPast30Days", "pagePast30Days"},
                                                        {"btnToday", "pageToday"}};
    for (const auto& [button, page] : tabs) {
        window.findChild<QPushButton*>(QLatin1String(button))->click();
        EXPECT_EQ(QLatin1String(page), pages->currentWidget()->objectName()) << button;
    }

    auto* settingsButton = window.findChild<QPushButton*>(QStringLiteral("btnSettings"));
    settingsButton->click();
    EXPECT_EQ(QStringLiteral("pageSettings"), mainPages->currentWidget()->objectName());
    // The settings button is hidden while its own page shows and has to return with the home page.
    EXPECT_TRUE(settingsButton->isHidden());
    // The show-window request (second start, tray) lands on the home page.
    window.onShowMainAction();
    EXPECT_EQ(QStringLiteral("pageHome"), mainPages->currentWidget()->objectName());
    EXPECT_FALSE(settingsButton->isHidden());
}

// Runs once with the normal profile and once with the snooze profile. A click always changes the
// active profile; its lasting copy goes to the adult profile in the first pass and to the adult
// snooze profile in the second.
TEST_F(TavrinLumoWindowTest, SettingSwitchesApplyToTheActiveProfileAndStoreItUnlessSnoozing)
{
    for (const bool snoozing : {false, true}) {
        settings::SettingsModel& model = settings::settingsModel();
        model.adultMode = true;
        model.cameraEnabled = true;
        model.snoozeActive = snoozing;
        // All three profiles start equal, so a difference afterwards can only come from the
        // clicks.
        model.active = model.adultProfile = model.adultSnoozeProfile = settings::ModeProfile::adultDefaults();
        // Leaves distance and posture as the only features that use the camera: the first click
        // must not close it, the second must, exactly once.
        model.active.attentionCalculateEnabled = false;
        SettingPage page;
        page.refresh();
        QSignalSpy closed(&page.switches(), &FeatureSwitches::sigCloseCamera);

        page.findChild<QCheckBox*>(QStringLiteral("switchDistance"))->click();
        EXPECT_FALSE(model.active.distanceCalculateEnabled);
        EXPECT_EQ(0, closed.count()) << "posture still needs the camera";
        page.findChild<QCheckBox*>(QStringLiteral("switchPosture"))->click();
        EXPECT_FALSE(model.active.postureCalculateEnabled);
        EXPECT_EQ(1, closed.count()) << "the last camera feature went off";

        const QSettings store(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"));
        // The default of true stands for a key that was not written. Not snoozing, the click
        // stored false; snoozing, the key is absent and reads as true, so the expected value
        // equals snoozing in both passes.
        EXPECT_EQ(snoozing, store.value(QStringLiteral("distanceCalculateEnabled_Adult"), true).toBool())
            << snoozing;
        EXPECT_EQ(snoozing, model.adultProfile.distanceCalculateEnabled) << snoozing;
        EXPECT_EQ(!snoozing, model.adultSnoozeProfile.distanceCalculateEnabled) << snoozing;
        // Clears the store, so that the false written in the first pass is not read in the second.
        QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).clear();
    }
    // The model outlives this test, so the snooze must not stay on for the next one.
    settings::settingsModel().snoozeActive = false;
}

TEST_F(TavrinLumoWindowTest, RefusingTheCameraLeavesTheSwitchOff)
{
    settings::SettingsModel& model = settings::settingsModel();
    model.cameraEnabled = false;
    model.active.attentionCalculateEnabled = false;
    SettingPage page;
    // Replaces the question to the user, and the next setter the message, so the click runs
    // through without a dialog that waits for an answer.
    page.setCameraPermission([](QWidget*) { return false; });
    QStringList told;
    page.setInformation([&told](QWidget*, const QString& text) { told << text; });
    page.refresh();
    QSignalSpy opened(&page.switches(), &FeatureSwitches::sigOpenCamera);
    auto* attention = page.findChild<QCheckBox*>(QStringLiteral("switchAttention"));
    attention->click();
    EXPECT_FALSE(attention->isChecked());
    EXPECT_FALSE(model.active.attentionCalculateEnabled);
    EXPECT_EQ(0, opened.count());
    // Comparing the whole list also proves that the user was told exactly once.
    EXPECT_EQ(QStringList{QStringLiteral("You cannot use this feature without turning on the camera.")},
              told);

    // The same click with the answer turned round: the feature goes on, the camera is asked for
    // once and the permission is stored.
    page.setCameraPermission([](QWidget*) { return true; });
    attention->click();
    EXPECT_TRUE(model.active.attentionCalculateEnabled);
    EXPECT_EQ(1, opened.count());
    // SetUp() stored false and a missing key would read as false too, so true means that the
    // answer was written.
    EXPECT_TRUE(QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
                    .value(QStringLiteral("cameraEnabled"))
                    .toBool());
}

TEST_F(TavrinLumoWindowTest, MissingNetworksAreReportedOnceAndAnalysisGoesOnWithout)
{
    // The test program's folder holds no model/ folder.
    monitor::analysisContext().modelsReady = false;
    TestWindow window(true);
    QMessageBox* box = nullptr;
    // The box is awaited, not expected at once, and events are processed at each try so that it
    // can appear. The pointer is looked up anew each time.
    ASSERT_TRUE(platform::test::waitUntil([&] {
        QApplication::processEvents();
        box = window.findChild<QMessageBox*>(QStringLiteral("modelInitFailedBox"));
        return box && box->isVisible();
    }));
    EXPECT_EQ(1, window.findChildren<QMessageBox*>().size());
    EXPECT_EQ(QStringLiteral("Error"), box->windowTitle());
    EXPECT_FALSE(monitor::analysisContext().modelsReady) << "set only once the user closed the box";
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(platform::test::waitUntil([] {
        QApplication::processEvents();
        return monitor::analysisContext().modelsReady.load();
    }));
}

// Mode 0 belongs to the hint at a hidden start and mode 1 to the one on closing; each button press
// may write only the key of its own mode.
TEST_F(TavrinLumoWindowTest, NotShowAgainSilencesOnlyItsOwnMode)
{
    const struct {
        int mode;
        const char* silenced;
        const char* untouched;
    } cases[] = {{0, "canAutoRunHintShow", "canCloseHintShow"},
                 {1, "canCloseHintShow", "canAutoRunHintShow"}};
    for (const auto& c : cases) {
        RunningMessageBox box;
        box.showMode(c.mode);
        ASSERT_TRUE(box.isVisible());
        box.findChild<QPushButton*>(QStringLiteral("btnNotShowAgain"))->click();
        EXPECT_FALSE(box.isVisible()) << c.mode;
        EXPECT_FALSE(storedFlag(c.silenced)) << c.mode;
        EXPECT_TRUE(storedFlag(c.untouched)) << c.mode;
        // The key silenced by the first row is the one the second expects untouched, so it has to
        // be gone from the store before that row runs.
        QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).remove(QLatin1String(c.silenced));
    }
}

TEST_F(TavrinLumoWindowTest, ThePostureGuideKeepsTheCameraOnlyWhileItIsOpenOrAFeatureWatches)
{
    // With posture off, the guide alone needs the camera, so capturing starts with it and ends
    // with it. With posture on, leaving the guide must not stop the capture.
    for (const bool postureOn : {false, true}) {
        // A new window for each pass, built before the model is set so that the test's values are
        // the ones in force when it is shown.
        TestWindow window(true);
        settings::SettingsModel& model = settings::settingsModel();
        model.cameraEnabled = true;
        model.active.distanceCalculateEnabled = false;
        model.active.attentionCalculateEnabled = false;
        model.active.postureCalculateEnabled = postureOn;
        window.show();
        if (!postureOn) {
            ASSERT_FALSE(window.engine().isCapturing());
        }

        window.findChild<QPushButton*>(QStringLiteral("btnPostureGuide"))->click();
        views::AdultPostureGuide* guide = window.postureGuide();
        ASSERT_NE(nullptr, guide);
        EXPECT_TRUE(guide->isVisible()) << postureOn;
        EXPECT_FALSE(window.isVisible()) << postureOn;
        EXPECT_TRUE(window.engine().isCapturing()) << postureOn;
        EXPECT_TRUE(monitor::analysisContext().postureGuideMode) << postureOn;

        guide->findChild<QPushButton*>(QStringLiteral("btnBack2"))->click();
        EXPECT_FALSE(guide->isVisible()) << postureOn;
        EXPECT_TRUE(window.isVisible()) << postureOn;
        EXPECT_FALSE(monitor::analysisContext().postureGuideMode) << postureOn;
        // The expected value is postureOn itself: after the guide only the feature can still hold
        // the camera.
        EXPECT_EQ(postureOn, window.engine().isCapturing()) << postureOn;
    }
}

TEST_F(TavrinLumoWindowTest, ThePostureGuideButtonIsCountedBeforeTheCameraQuestionEvenWhenRefused)
{
    // The tracker drops events until init() has returned 0, so the test cannot go on without it.
    ASSERT_EQ(0, UsageTracker::instance().init());
    TestWindow window(true);
    settings::SettingsModel& model = settings::settingsModel();
    model.experienceImproveEnabled = true;
    model.cameraEnabled = false;
    window.show();
    // The event file may already hold earlier events; only those after this count belong to the
    // click.
    const int before = test::readUsageEvents().size();

    // The user says no to the camera question as soon as it shows.
    QTimer refuse;
    // The question is modal and keeps click() from returning until it is answered. The timer goes
    // on firing inside the dialog's own event loop, so it must be started before the click; it
    // does nothing while no dialog is active.
    QObject::connect(&refuse, &QTimer::timeout, [] {
        if (auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            question->reject();
    });
    refuse.start(10);
    window.findChild<QPushButton*>(QStringLiteral("btnPostureGuide"))->click();
    refuse.stop();

    const QList<test::UsageEvent> events = test::readUsageEvents().mid(before);
    ASSERT_EQ(1, events.size());
    EXPECT_EQ(QStringLiteral("Button"), events[0].category);
    EXPECT_EQ(QStringLiteral("Clicked"), events[0].action);
    EXPECT_EQ(QStringLiteral("PostureGuide"), events[0].name);
    // TurnOn is recorded although the camera was refused: the event counts the press of the
    // button, not the opening of the guide.
    EXPECT_EQ(QStringLiteral("TurnOn"), events[0].value);
    EXPECT_EQ(nullptr, window.postureGuide()) << "the guide opens only with the camera";
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(monitor::analysisContext().postureGuideMode);
    EXPECT_FALSE(QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
                     .value(QStringLiteral("cameraEnabled"), true)
                     .toBool());
}

} // namespace
} // namespace shell
