// The main window's closing rules and the running hint, on the offscreen platform.

#include "AppState.h"
#include "RunningMessageBox.h"
#include "SettingsModel.h"
#include "TavrinLumo.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace shell {
namespace {

class TestWindow : public TavrinLumo {
public:
    explicit TestWindow(bool tray) : TavrinLumo(nullptr, true), m_tray(tray) {}

protected:
    bool systemTrayAvailable() const override { return m_tray; }

private:
    bool m_tray;
};

// Qt finds the settings folder once per process, so the whole suite shares one.
struct PrivateEnvironment {
    platform::test::TempDir config{"lumo-window-test"};
    platform::test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path()};
    platform::test::ScopedRuntimeDir runtime;
    // No bus or sound server of the user's.
    platform::test::ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + config.file("none")};
    platform::test::ScopedEnv systemBus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + config.file("none")};
    platform::test::ScopedEnv pulse{"PULSE_SERVER", "unix:" + config.file("none")};
};

class TavrinLumoWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_environment = new PrivateEnvironment;
        static int argc = 1;
        static char name[] = "TavrinLumoWindowTest";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv); // lives as long as the process, like the program's
        QApplication::setQuitOnLastWindowClosed(false);
    }

    static void TearDownTestSuite()
    {
        delete s_environment;
        s_environment = nullptr;
    }

    void SetUp() override
    {
        const platform::test::TempDir& config = s_environment->config;
        std::filesystem::create_directories(config.file("Tavrin"));
        std::ofstream(config.file("Tavrin/TavrinLumo.conf"), std::ios::trunc)
            << "[General]\neverLaunched=true\ncameraEnabled=false\n";
        appState().dataDirectory = QString::fromStdString(config.file("data"));
        settings::SettingsModel& model = settings::settingsModel();
        model.canCloseHintShow = true;
        model.canAutoRunHintShow = true;
    }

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
    EXPECT_EQ(1, hint->mode());

    hint->findChild<QPushButton*>(QStringLiteral("btnNotShowAgain"))->click();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(settings::settingsModel().canCloseHintShow);
    EXPECT_FALSE(storedFlag("canCloseHintShow"));

    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TavrinLumoWindowTest, WithoutATrayClosingMinimisesInsteadOfHiding)
{
    TestWindow window(false);
    window.show();
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_EQ(nullptr, window.runningMessageBox());
}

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
        QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).remove(QLatin1String(c.silenced));
    }
}

} // namespace
} // namespace shell
