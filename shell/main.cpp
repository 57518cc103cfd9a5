// TavrinLumo: the desktop program.

#include "AppResources.h"
#include "AppSettings.h"
#include "AppState.h"
#include "InterfaceLanguage.h"
#include "LaunchOptions.h"
#include "MainView.h"
#include "Palette.h"
#include "RecordStore.h"
#include "ScaleFactor.h"
#include "SingleInstance.h"
#include "StartPageWgt.h"
#include "StartUp.h"
#include "TavrinLumo.h"
#include "UsageTracker.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QScreen>

#include <cstdio>
#include <memory>

using namespace shell;

int main(int argc, char** argv)
{
    if (!choosePlatformPlugin()) {
        std::fprintf(stderr, "TavrinLumo: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
                             "lumo-analyze --camera shows the analysis in a terminal.\n");
        return 1;
    }
    // The scale factor must be in place before the application object exists.
    const QString storedFactor = settings::ScaleFactorStore::read(QString());
    if (!storedFactor.isEmpty())
        qputenv("QT_SCALE_FACTOR", storedFactor.toUtf8());

    // Nothing here draws with OpenGL: without this, Qt's X11 GL integration loads Mesa and LLVM.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QLatin1String(settings::key::kOrganisation));
    QCoreApplication::setApplicationName(QLatin1String(settings::key::kApplication));
    // Closing windows never ends the program: only "Quit" and the quit signals do.
    application.setQuitOnLastWindowClosed(false);
    QApplication::setFont(views::palette::applicationFont());
    recordShownTexts();

    AppState& state = appState();
    state.dataDirectory = monitor::RecordStore::dataDirectory();
    // The language is fixed for the life of the process: a new choice applies at the next start.
    state.uiLanguageChinese = chineseInterface(
        desktopLanguages(),
        languageChoiceFromStored(settings::SettingsStore().readInt(settings::Key::InterfaceLanguage, 0)));
    useInterfaceLocale(state.uiLanguageChinese);
    resources::initResources();
    // Every window carries the icon, and the task bar groups them under the desktop entry.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/TavrinLumo/Resources/Img/appIcon.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("TavrinLumo"));
    resources::installTranslationAndFonts(QCoreApplication::applicationDirPath(), state.uiLanguageChinese);

    SingleInstance instance;
    if (!instance.acquire()) {
        if (!instance.heldElsewhere()) {
            std::fprintf(stderr, "Tavrin Lumo cannot start: %s\n", qPrintable(instance.errorString()));
            return 1;
        }
        std::printf("Tavrin Lumo is already running\n");
        std::printf(SingleInstance::showRunningInstance() ? "Find Tavrin Lumo window \n"
                                                          : "Do not find Tavrin Lumo window\n");
        return 0;
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QString factor = scaleFactorText(screen ? screen->logicalDotsPerInchX() : 96.0);
    if (factor != storedFactor) {
        settings::ScaleFactorStore::write(factor);
        instance.release();
        // The same switches again: an autostart's "-s" must not come back as a shown window.
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                QCoreApplication::arguments().mid(1));
        std::printf("scaleFactor changed: %s\n", qPrintable(factor));
        return 0;
    }

    // The user's answer on usage events must be known before the first one.
    const settings::SettingsStore store;
    settings::settingsModel().experienceImproveEnabled =
        store.readBool(settings::Key::ExperienceImproveEnabled, true);
    UsageTracker::instance().init();
    UsageTracker::instance().trackSwitch(QStringLiteral("AppOpen"), true, QStringLiteral("AppLaunch"),
                                         QStringLiteral("AppLaunch"));

    const LaunchOptions options = parseLaunchOptions(QCoreApplication::arguments());
    state.showWindow = options.showWindow;
    state.hideWinCommand = options.hideWinCommand;
    state.openSettingsCommand = options.openSettingsCommand;
    state.startedBySwitch = options.startedBySwitch;
    writeConfigGroup();

    const bool everLaunched = store.firstRunDone();
    auto startPage = std::make_unique<StartPageWgt>();
    startPage->setExitOnClose(true);
    if (!everLaunched) {
        if (!startPage->waitForFirstRunChoice())
            return 0; // closed instead of choosing
        UsageTracker::instance().trackSwitch(
            QStringLiteral("FirstLaunchChooseAdultMode"), settings::settingsModel().adultMode,
            QStringLiteral("FirstLauchMode"), QStringLiteral("FirstLauchMode"));
    }

    QCoreApplication::processEvents();
    auto window = std::make_unique<TavrinLumo>(startPage.get(), state.showWindow);
    window->setSingleInstance(&instance);
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
    if (state.showWindow)
        window->show();
    views::mainView().popupAnchor = window->geometry().topLeft();
    startPage.reset();

    const int result = application.exec();
    window.reset();
    return result;
}
