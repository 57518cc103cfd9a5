/*
 * Wires the program's long-lived parts together and passes requests on to them. The constructor
 * makes the engine and the version manager; the snooze watchers and the suspend watcher come later
 * through their own calls, so methods that need a snooze watcher test for it first. Signals from
 * the snooze watchers go to the feature switches, and a changed screen count also decides whether
 * the engine's camera opens or closes. Quit handling is left to the two callbacks given to
 * installQuitSignals().
 */
#include "ProgramParts.h"

#include "AnalysisContext.h"
#include "EngineHost.h"
#include "FeatureSwitches.h"
#include "PowerProcessor.h"
#include "PowerSource.h"
#include "QuitSignals.h"
#include "ScreenManager.h"
#include "SettingsModel.h"
#include "SingleInstance.h"
#include "SuspendWatcher.h"
#include "UsageTracker.h"
#include "VersionManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>

#include <initializer_list>

namespace shell {

ProgramParts::ProgramParts(FeatureSwitches& switches, const QString& recordPath, QWidget* window)
    : m_switches(switches)
{
    m_engine = new EngineHost(QCoreApplication::applicationDirPath(), recordPath, window);
    m_versionManager = new update_client::VersionManager(window);
    connect(m_versionManager, &update_client::VersionManager::sigNewVersionDetected, m_versionManager,
            [this](bool newer) {
                // The automatic check found a version newer than ours: download it.
                if (newer)
                    m_versionManager->downloadNewVersion();
            });
}

// Defaulted here, where the types held by the smart pointers are complete.
ProgramParts::~ProgramParts() = default;

void ProgramParts::startModelInitialisation()
{
    m_engine->startModelInitialisation();
}

void ProgramParts::applyCameraShareSetting()
{
    m_engine->controller().cameraShare().onSettingChanged();
}

void ProgramParts::startCaptureIfWanted()
{
    m_engine->startCaptureIfWanted();
}

void ProgramParts::startCapture()
{
    m_engine->StartCapture();
}

void ProgramParts::trackFirstRunCamera(bool allowed)
{
    UsageTracker::instance().trackSwitch(QStringLiteral("FirstLaunchAllowCameraResult"), allowed,
                                         QStringLiteral("CameraAuthority"),
                                         QStringLiteral("CameraAuthority"));
}

// Creates both watchers, connects them and only then runs their first checks. Checked earlier, a
// snooze found at start-up would send its signals to nobody and the switches would keep showing
// the features as on.
void ProgramParts::createSnoozeWatchers()
{
    FeatureSwitches* switches = &m_switches;
    m_screenManager = std::make_unique<ScreenManager>(m_snoozeNotices);
    m_powerSource = platform::createPowerSource();
    m_powerProcessor = std::make_unique<PowerProcessor>(*m_powerSource, m_snoozeNotices);
    // The signals shared by both watchers belong to their base class, so one loop connects them
    // alike; the restore signals differ and follow separately.
    for (SnoozeWatcher* watcher :
         std::initializer_list<SnoozeWatcher*>{m_screenManager.get(), m_powerProcessor.get()}) {
        connect(watcher, &SnoozeWatcher::sigEnableDistance, switches,
                [switches](bool on) { switches->setFeature(Feature::Distance, on); });
        connect(watcher, &SnoozeWatcher::sigEnablePosture, switches,
                [switches](bool on) { switches->setFeature(Feature::Posture, on); });
        connect(watcher, &SnoozeWatcher::sigEnableAttention, switches,
                [switches](bool on) { switches->setFeature(Feature::Attention, on); });
        connect(watcher, &SnoozeWatcher::sigSwitchStatusChanged, this, &ProgramParts::sigSwitchStatusChanged);
    }
    // The end of a snooze can bring back several features, so the switches are reloaded as a
    // whole.
    connect(m_powerProcessor.get(), &PowerProcessor::sigRestorePowerPluginStatus, switches,
            &FeatureSwitches::reload);
    connect(m_screenManager.get(), &ScreenManager::sigRestoreNoExMonitorStatus, switches,
            &FeatureSwitches::reload);
    connect(m_screenManager.get(), &ScreenManager::sigScreenCountChanged, this,
            &ProgramParts::onScreenCountChanged);
    m_powerProcessor->checkPower();
    m_screenManager->onCheckScreen();
}

void ProgramParts::onScreenCountChanged(int count)
{
    emit sigScreenCountChanged(count);
    // One screen again: the camera comes back for the features; more: it goes when none is on.
    const bool wanted = m_switches.cameraNeeded();
    // With one screen, a needed camera is opened unless it is open already. With two or more, it
    // is closed when no feature needs it, and otherwise left as it is.
    if (count < 2) {
        if (wanted && !monitor::analysisContext().cameraOpen)
            m_engine->onSigOpenCamera();
    } else if (!wanted) {
        m_engine->onSigCloseCamera();
    }
}

void ProgramParts::onSnoozePluginChanged()
{
    // Before createSnoozeWatchers() there is nobody to tell; the first check made there comes
    // after such an early change.
    if (m_powerProcessor)
        m_powerProcessor->onSigSnoozePluginChanged();
}

void ProgramParts::onSnoozeExMonitorChanged()
{
    if (m_screenManager)
        m_screenManager->onSigSnoozeExMonitorChanged();
}

void ProgramParts::startUpdateCheck()
{
    m_versionManager->CheckExistNewVersion();
}

void ProgramParts::startWorkTime()
{
    m_engine->startWorkTime();
}

void ProgramParts::startSessionWatchers()
{
    m_engine->startDisplayWatcher();
    m_suspendWatcher = platform::createSuspendWatcher();
    connect(m_suspendWatcher.get(), &platform::SuspendWatcher::sigPrepareForSleep, m_engine,
            &EngineHost::onPrepareForSleep);
}

// Both callbacks are copied into the connections, so what they refer to must live as long as this
// object. A quit signal and the end of the desktop session both call `requested`, which therefore
// has to bear being called twice; `ending` runs when the application is about to quit.
void ProgramParts::installQuitSignals(std::function<void()> requested, std::function<void()> ending)
{
    auto* quitSignals = new QuitSignals(this);
    connect(quitSignals, &QuitSignals::sigQuitRequested, this, [requested] { requested(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [requested] { requested(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [ending] { ending(); });
}

void ProgramParts::endUsageEvents()
{
    // The closing event has to be handed over before the tracker is shut down.
    UsageTracker::instance().trackSwitch(QStringLiteral("AppClose"), true, QStringLiteral("AppQuit"),
                                         QStringLiteral("AppQuit"));
    UsageTracker::instance().shutdown();
}

void ProgramParts::shutdownEngine()
{
    m_engine->shutdown();
}

void ProgramParts::restoreCameraSwitches()
{
    if (m_screenManager)
        m_screenManager->restoreCameraSwitchesAtQuit();
}

void ProgramParts::quitUpdater()
{
    if (m_versionManager)
        m_versionManager->quitUpdater();
}

void ProgramParts::restartProgram()
{
    // Gives up the single-instance hold first, so that the new process does not meet this one
    // still holding it. The new process gets no arguments, and ending the current one is left to
    // the caller.
    if (m_singleInstance)
        m_singleInstance->release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

} // namespace shell
