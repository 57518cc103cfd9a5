#include "LumoApp.h"

#include "AppSettings.h"
#include "MainView.h"
#include "SettingsStore.h"

namespace shell {

LumoApp::LumoApp(AppParts& parts, settings::SettingsModel& model, QObject* parent)
    : QObject(parent), m_parts(parts), m_model(model)
{
}

LumoApp::~LumoApp() = default;

void LumoApp::start(AppWindow& window, bool showWindow)
{
    m_window = &window;
    m_parts.startModelInitialisation();
    window.buildWindow();

    // Settings, then the camera or the first run.
    const bool firstRunSkipped = settings::SettingsStore().firstRunSkipped();
    settings::AppSettings appSettings(m_model);
    appSettings.readAll();
    m_everLaunched = appSettings.everLaunched();
    m_parts.applyCameraShareSetting();
    // Without the camera question, a camera the administrator did not allow leaves its features off,
    // as a refusal on the first run does.
    if (firstRunSkipped && !m_model.cameraEnabled)
        applyCameraAnswer(false);
    if (m_everLaunched)
        m_parts.startCaptureIfWanted();
    else
        runFirstRun(window);

    window.refreshSettingsPage();
    m_parts.createSnoozeWatchers();
    if (m_everLaunched && m_model.autoUpdateEnabled)
        m_parts.startUpdateCheck();
    m_parts.startWorkTime();
    window.refreshStatisticsPages();
    window.runStartCommands();
    m_parts.startSessionWatchers();

    settings::SettingsStore().write(settings::Key::EverLaunched, true);
    views::mainView().active = true;
    if (!showWindow && m_model.canAutoRunHintShow)
        window.showHiddenStartHint();

    m_parts.installQuitSignals(
        [this] {
            if (m_window)
                m_window->exitFromQuitSignal();
        },
        [this] { quit(); });
    window.openPort();
}

void LumoApp::restart()
{
    quit();
    m_parts.restartProgram();
}

void LumoApp::runFirstRun(AppWindow& window)
{
    const bool allowed = window.askCameraOnFirstRun();
    applyCameraAnswer(allowed);
    m_parts.trackFirstRunCamera(allowed);
    if (allowed)
        m_parts.startCapture();
    window.showFirstRunGuides();
}

void LumoApp::applyCameraAnswer(bool allowed)
{
    m_model.cameraEnabled = allowed;
    for (settings::ModeProfile* profile : {&m_model.active, &m_model.adultProfile, &m_model.childProfile}) {
        profile->distanceCalculateEnabled = profile->distancePopEnabled = allowed;
        profile->postureCalculateEnabled = profile->posturePopEnabled = allowed;
        profile->attentionCalculateEnabled = profile->attentionPopEnabled = allowed;
    }
    // Voice prompts are a student-mode default.
    for (settings::ModeProfile* profile :
         {&m_model.childProfile, m_model.adultMode ? nullptr : &m_model.active}) {
        if (profile)
            profile->distanceVoiceEnabled = profile->postureVoiceEnabled = profile->attentionVoiceEnabled =
                allowed;
    }
    m_model.publishAnalysisSwitches();
    settings::AppSettings(m_model).writeAll();
}

void LumoApp::quit()
{
    if (m_quitDone)
        return;
    m_quitDone = true;
    m_parts.endUsageEvents();
    m_parts.shutdownEngine();
    m_parts.restoreCameraSwitches();
    settings::AppSettings(m_model).writeAll();
    m_parts.quitUpdater();
    if (m_window)
        m_window->closeWindows();
}

} // namespace shell
