/*
 * Shows the real notice windows on a virtual X server and presses their buttons, then checks
 * visibility, the settings model and the settings store. Most tests get a notice straight from
 * SnoozeNoticeWindows and own it; the last one lets a ScreenManager bring up its own notice
 * through the event loop. The settings model, app state and store are shared by the whole process,
 * so tests that depend on them call resetSnoozeState() first.
 */
#include "SnoozeNoticeWindows.h"

#include "AppState.h"
#include "ScreenManager.h"
#include "ServiceProcess.h"
#include "SettingsModel.h"
#include "SnoozeNoticeWgt.h"
#include "SnoozeTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace shell::test {

namespace {

using Kind = SnoozeNoticeKind;

// Events are run before each check, because timers and queued signals of this thread are delivered
// only by its event loop.
bool eventually(const std::function<bool()>& condition)
{
    return platform::test::waitUntil([&] {
        QApplication::processEvents();
        return condition();
    });
}

// Null when the notice has no such button, which the tests also use to check that a button is
// absent.
QPushButton* button(QWidget* notice, const char* name)
{
    return notice->findChild<QPushButton*>(QLatin1String(name));
}

// Null if the window isn't a SnoozeNoticeWgt. The caller takes the pointer over, and the default
// keepOn is an empty lambda because calling an empty std::function would throw.
SnoozeNoticeWgt* shownNotice(
    SnoozeNoticeWindows& windows, Kind kind, const SnoozeFeatures& features,
    std::function<void()> keepOn = [] {})
{
    return qobject_cast<SnoozeNoticeWgt*>(windows.showNotice(kind, features, std::move(keepOn)));
}

TEST(SnoozeNoticeWindowsTest, NoticesSitAtTheBottomRightOnTopAndOfferTheirButtons)
{
    resetSnoozeState();
    struct Case {
        Kind kind;
        const char* className;
        bool offersKeepOn;
    };
    const Case cases[] = {
        {Kind::Battery, "shell::PowerRemindWgt", true},
        {Kind::PowerBack, "shell::PowerPluginRemindWgt", false},
        {Kind::MonitorAttached, "shell::ExScreenRemindWgt", true},
        {Kind::MonitorRemoved, "shell::ExScreenRemoveRemindWgt", false},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SnoozeNoticeWindows windows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const SnoozeFeatures features{true, false, true};
        std::unique_ptr<SnoozeNoticeWgt> notice(shownNotice(windows, c.kind, features));
        ASSERT_TRUE(notice);
        // The meta object names the actual subclass, so this shows that each kind gets its own
        // window class.
        EXPECT_STREQ(notice->metaObject()->className(), c.className);
        EXPECT_TRUE(notice->isVisible());
        const Qt::WindowFlags flags = notice->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::Tool) && flags.testFlag(Qt::FramelessWindowHint) &&
                    flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(notice->testAttribute(Qt::WA_TranslucentBackground));
        // QRect::right() is left + width - 1 on both sides, so the extra one cancels out. In an
        // area 1280 wide starting at 0 it is 1279, and the notice must end at 1274.
        EXPECT_EQ(notice->geometry().right(), area.right() - SnoozeNoticeWgt::kMarginPx);
        EXPECT_EQ(notice->geometry().bottom(), area.bottom() - SnoozeNoticeWgt::kMarginPx);
        // The interval for Chinese. It follows appState().uiLanguageChinese and not the installed
        // translator, so it holds here even with the untranslated texts.
        EXPECT_EQ(notice->hideAfterMs(), 6000);
        EXPECT_EQ(notice->text(), snoozeNoticeText(c.kind, features));
        EXPECT_EQ(button(notice.get(), "btnStillOpen") != nullptr, c.offersKeepOn);
        EXPECT_EQ(button(notice.get(), "btnNoRemind") != nullptr, c.offersKeepOn);
        button(notice.get(), "btnClose")->click();
        EXPECT_FALSE(notice->isVisible());
    }
}

// The reminders a notice names, in a list as each language writes one.
TEST(SnoozeNoticeWindowsTest, NoticesNameTheRemindersAsOneSentenceInEachLanguage)
{
    struct Case {
        Kind kind;
        SnoozeFeatures features;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {Kind::Battery,
         {true, true, true},
         "The power adapter is unplugged. To save power, distance, posture and attention reminders will be "
         "off "
         "for now.",
         "未连接外接电源。为节省电量，距离提醒、坐姿提醒、注意力提醒将暂时关闭。"},
        {Kind::PowerBack,
         {false, true, false},
         "The power adapter is plugged in again, so the posture reminder is "
         "back on.",
         "已连接外接电源，坐姿提醒已重新开启。"},
        {Kind::MonitorRemoved,
         {true, false, true},
         "The external monitor is disconnected, so distance and attention reminders are back on.",
         "外接显示器已移除，距离提醒、注意力提醒已重新开启。"},
        {Kind::MonitorAttached,
         {false, false, true},
         "An external monitor is connected. Distance, posture and attention reminders can't work properly "
         "while "
         "you look at it, so they will be off for now.",
         "当前连接了外接显示器，看向外接显示器时，距离、坐姿和注意力提醒功能会出现异常，将暂时关闭。"},
    };
    // With no translator installed translate() returns its source text, so the English sentences
    // are checked first.
    for (const Case& c : cases)
        EXPECT_EQ(snoozeNoticeText(c.kind, c.features), QString::fromUtf8(c.english));
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    for (const Case& c : cases)
        EXPECT_EQ(snoozeNoticeText(c.kind, c.features), QString::fromUtf8(c.chinese));
    // A translator applies to the whole application, so it is taken off before other tests run.
    QCoreApplication::removeTranslator(&chinese);
}

TEST(SnoozeNoticeWindowsTest, KeepOnAndNoMoreRemindersAnswerAndClose)
{
    struct Case {
        Kind kind;
        const char* hintKey;
        // Pointer to the model's flag, so that one loop can check a different member for each
        // case.
        bool settings::SettingsModel::*hint;
    };
    const Case cases[] = {
        {Kind::Battery, "canPowerUnPluginHintShow", &settings::SettingsModel::canPowerUnPluginHintShow},
        {Kind::MonitorAttached, "canExMonitorConnectHintShow",
         &settings::SettingsModel::canExMonitorConnectHintShow},
    };
    SnoozeNoticeWindows windows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hintKey);
        // Reset for each case: the store must be empty again for the exact key list below to hold.
        resetSnoozeState();
        int keptOn = 0;
        std::unique_ptr<SnoozeNoticeWgt> notice(
            shownNotice(windows, c.kind, {true, true, true}, [&] { ++keptOn; }));
        button(notice.get(), "btnStillOpen")->click();
        EXPECT_EQ(keptOn, 1);
        EXPECT_FALSE(notice->isVisible());

        // The first button hid the notice; the same window is shown again to press the second.
        notice->showNotice();
        button(notice.get(), "btnNoRemind")->click();
        EXPECT_FALSE(notice->isVisible());
        // Still 1, as declining further notices must not also switch the features back on.
        EXPECT_EQ(keptOn, 1);
        EXPECT_FALSE(settings::settingsModel().*c.hint);
        // Exactly one key: keeping the features on stored nothing, and the other cause's setting
        // wasn't touched.
        EXPECT_EQ(storedKeys(), QStringList{QLatin1String(c.hintKey)});
        // Read through a separate QSettings to check the store and not the model. A missing key
        // would give false too, so it is the key list above that proves the write.
        EXPECT_FALSE(
            QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).value(c.hintKey).toBool());
    }
}

TEST(SnoozeNoticeWindowsTest, TwoScreensStartTheMonitorSnoozeOnTheTimer)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "Xvfb was started with two screens";
    resetSnoozeState({true, true, false});
    SnoozeNoticeWindows windows;
    ScreenManager manager(windows);
    int restores = 0;
    QObject::connect(&manager, &ScreenManager::sigRestoreNoExMonitorStatus, [&] { ++restores; });

    // Nothing here starts the snooze by hand; the manager has to notice the second screen while
    // events run.
    ASSERT_TRUE(eventually([] { return settings::settingsModel().snoozeActive; }));
    EXPECT_TRUE(appState().monitorSnoozeActive);
    EXPECT_FALSE(settings::settingsModel().active.distanceCalculateEnabled);
    SnoozeNoticeWgt* notice = nullptr;
    // The notice was made inside the manager, so it is searched for among the top-level windows
    // and not owned here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("ExScreenRemindWgt"))
            notice = qobject_cast<SnoozeNoticeWgt*>(w);
    ASSERT_TRUE(notice);

    // The click takes effect before it returns, so the checks below need no waiting.
    button(notice, "btnStillOpen")->click();
    EXPECT_FALSE(settings::settingsModel().snoozeActive);
    EXPECT_TRUE(settings::settingsModel().active.distanceCalculateEnabled);
    EXPECT_EQ(restores, 1);
}

} // namespace

} // namespace shell::test

// The notices need a display, and the monitor snooze a second screen: an Xvfb of our own.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const platform::test::ScopedRuntimeDir runtimeDir; // Qt's GUI wants one, never the user's
    // Two screens, as the monitor snooze test requires.
    platform::test::XvfbServer xvfb({QStringLiteral("1280x800x24"), QStringLiteral("1024x768x24")});
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.errorOutput().constData());
        return 1;
    }
    // Both variables must be set before QApplication, which picks its platform and display when
    // constructed. Being declared earlier, they and the server also outlive it.
    platform::test::ScopedEnv displayEnv("DISPLAY", xvfb.display());
    platform::test::ScopedEnv platformEnv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
