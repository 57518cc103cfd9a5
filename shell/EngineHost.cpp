/*
 * Builds the monitoring engine and joins its parts by signals. The capture thread puts its results
 * in a queue shared with the controller and signals it; the controller judges them on this thread
 * and asks for capture to pause or go on. Capture starts and stops through a flag in the shared
 * analysis context, and the networks load at most once, no earlier than
 * startModelInitialisation(). shutdown() takes the parts down in a fixed order, after which
 * capture cannot start again.
 */
#include "EngineHost.h"

#include "AnalysisContext.h"
#include "AppState.h"
#include "CallWatch.h"
#include "Clock.h"
#include "ConsoleDisplay.h"
#include "DisplayStateWatcher.h"
#include "ImageCapturer.h"
#include "ModelInitializeThread.h"
#include "ReminderPopupWindows.h"
#include "SessionLock.h"
#include "SettingsModel.h"
#include "SoundActivity.h"
#include "SoundEffectVoicePlayer.h"

#include <QWidget>

namespace shell {

// The pop-ups are built from the session lock, so m_sessionLock has to stay declared before
// m_popups in the class.
EngineHost::EngineHost(const QString& applicationDirectory, const QString& recordPath, QWidget* window)
    : QObject(window), m_applicationDirectory(applicationDirectory),
      m_sessionLock(platform::createSessionLock()), m_soundProbe(platform::createSoundActivityProbe()),
      m_popups(views::createReminderPopups(*m_sessionLock, window))
{
    m_voice = new monitor::SoundEffectVoicePlayer(applicationDirectory, appState().uiLanguageChinese, this);
    platform::SessionLock* lock = m_sessionLock.get();
    platform::SoundActivityProbe* sound = m_soundProbe.get();
    monitor::MonitorController::Services services{monitor::systemClock(),
                                                  settings::settingsModel(),
                                                  monitor::analysisContext(),
                                                  m_queue,
                                                  m_records,
                                                  recordPath,
                                                  *m_popups,
                                                  *m_voice,
                                                  [lock] { return lock->isLocked(); },
                                                  [sound] { return sound->otherSoundPlaying(); }};
    m_controller = new monitor::MonitorController(std::move(services), this);
    monitor::WorkTimeManager* workTime = &m_controller->workTime();
    // The handler keeps a plain pointer into the controller. The lock is a member and is destroyed
    // before the controller, a child that the QObject base deletes later.
    m_sessionLock->setChangeHandler([workTime] { workTime->onSessionLockChanged(); });
    connect(m_controller, &monitor::MonitorController::sigCaptureWanted, this, &EngineHost::onCaptureWanted);

    monitor::ImageCapturer::Parts parts = monitor::ImageCapturer::defaultParts();
    // Only these two parts are replaced, by files beside the program; the rest keep their
    // defaults.
    parts.serviceProgram = (applicationDirectory + QStringLiteral("/CamSentry")).toStdString();
    parts.shutterPicture = (applicationDirectory + QStringLiteral("/shelterOff.png")).toStdString();
    m_capturer =
        std::make_unique<monitor::ImageCapturer>(monitor::analysisContext(), m_queue, std::move(parts));
    // Queued: the capture thread emits, the judgement runs here.
    connect(m_capturer.get(), &monitor::ImageCapturer::sigImageCaptured, m_controller,
            &monitor::MonitorController::onCameraDetectTimeout, Qt::QueuedConnection);
    connect(m_capturer.get(), &monitor::ImageCapturer::sigCameraOpened, this, &EngineHost::sigCameraOpened,
            Qt::QueuedConnection);
    connect(m_capturer.get(), &monitor::ImageCapturer::sigCameraOpenFailed, this,
            &EngineHost::sigCameraOpenFailed, Qt::QueuedConnection);
    // Stepping aside for other programs' use of the camera, and for calls.
    monitor::CameraShareGuard* share = &m_controller->cameraShare();
    connect(m_capturer.get(), &monitor::ImageCapturer::sigCameraOpened, share,
            &monitor::CameraShareGuard::onCameraOpened, Qt::QueuedConnection);
    connect(m_capturer.get(), &monitor::ImageCapturer::sigCameraInUse, share,
            &monitor::CameraShareGuard::onCameraInUse, Qt::QueuedConnection);
    connect(m_controller, &monitor::MonitorController::sigCameraInUseNotice, this,
            &EngineHost::sigCameraInUseNotice);
    m_callWatch = monitor::watchCalls(*share);

    // Capture has not started yet, so the analysis has the user's switches before the first frame.
    settings::settingsModel().publishAnalysisSwitches();
}

// The model thread is waited for here and not in shutdown(), since destroying a QThread that still
// runs aborts the program.
EngineHost::~EngineHost()
{
    shutdown();
    if (m_modelThread)
        m_modelThread->wait();
}

void EngineHost::startModelInitialisation()
{
    // The networks take tens of megabytes: with every camera feature off they wait for the
    // first capture, and a failure is told then.
    m_modelsRequested = true;
    if (cameraWanted())
        loadModels();
}

void EngineHost::loadModels()
{
    // The thread object is kept for the life of the host, so later captures return here. A capture
    // before startModelInitialisation() loads nothing.
    if (m_modelThread || !m_modelsRequested)
        return;
    m_modelThread =
        std::make_unique<monitor::ModelInitializeThread>(monitor::analysisContext(), m_applicationDirectory);
    connect(m_modelThread.get(), &monitor::ModelInitializeThread::SigModelInit, this,
            &EngineHost::SigModelInit, Qt::QueuedConnection);
    m_modelThread->start();
}

void EngineHost::startWorkTime()
{
    // Today's counters are read first, so the timer counts on from them.
    m_controller->loadRecords();
    workTime().startWorkTimer();
}

void EngineHost::startDisplayWatcher()
{
    if (m_displayWatcher)
        return;
    m_display = platform::createConsoleDisplay();
    m_displayWatcher = new platform::DisplayStateWatcher(*m_display, this);
    connect(m_displayWatcher, &platform::DisplayStateWatcher::sigDisplayStateChanged, m_controller,
            &monitor::MonitorController::onConsoleDisplayStateChanged);
    m_displayWatcher->start();
}

bool EngineHost::cameraWanted()
{
    const settings::SettingsModel& model = settings::settingsModel();
    return model.cameraEnabled && model.active.anyCameraFeature();
}

bool EngineHost::isCapturing() const
{
    // The thread may still be finishing after StopCapture(); it counts as not capturing from the
    // moment the stop is requested.
    return m_capturer && m_capturer->isRunning() && !monitor::analysisContext().captureStopRequested;
}

void EngineHost::StartCapture()
{
    if (m_shutDown)
        return;
    // Cleared before start(), or the new thread would find the old stop request.
    monitor::analysisContext().captureStopRequested = false;
    loadModels();
    if (!m_capturer->isRunning())
        m_capturer->start();
}

// Only asks the thread to stop and returns at once; shutdown() is where the thread is waited for.
void EngineHost::StopCapture()
{
    monitor::analysisContext().captureStopRequested = true;
    monitor::analysisContext().cameraOpen = false;
}

void EngineHost::startCaptureIfWanted()
{
    if (cameraWanted())
        StartCapture();
}

void EngineHost::openPostureGuide()
{
    // Goes straight to StartCapture(), past cameraWanted(), because the guide needs the camera
    // even with every feature off.
    if (!isCapturing())
        StartCapture();
    monitor::analysisContext().postureGuideMode = true;
}

void EngineHost::closePostureGuide()
{
    monitor::analysisContext().postureGuideMode = false;
    if (!settings::settingsModel().active.anyCameraFeature())
        onSigCloseCamera();
}

void EngineHost::onSigOpenCamera()
{
    // Changes the setting in memory only; nothing is stored here.
    settings::settingsModel().cameraEnabled = true;
    StartCapture();
}

void EngineHost::onSigCloseCamera()
{
    StopCapture();
    // With capture stopped no new result would correct the last known presence, so it is cleared
    // by hand.
    workTime().setPersonPresent(false);
}

void EngineHost::onPrepareForSleep(bool sleeping)
{
    // A suspended machine is like a dark display: nothing to watch, no work to count.
    m_controller->onConsoleDisplayStateChanged(!sleeping);
}

// A wish for capture still passes the user's settings, so resuming does not turn on a camera that
// no feature needs.
void EngineHost::onCaptureWanted(bool wanted)
{
    if (wanted)
        startCaptureIfWanted();
    else
        StopCapture();
}

void EngineHost::shutdown()
{
    if (m_shutDown)
        return;
    // Set before anything is stopped, so a StartCapture() arriving from here on does nothing.
    m_shutDown = true;
    // No call may ask for the camera again while we quit.
    m_callWatch.reset();
    if (m_displayWatcher)
        m_displayWatcher->stop();
    StopCapture();
    // The thread must have ended before its camera service is killed. The wait has no time limit
    // and returns at once if capture never ran.
    m_capturer->wait();
    m_capturer->killService();
    m_controller->saveRecords();
}

} // namespace shell
