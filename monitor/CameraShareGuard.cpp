/*
 * Merges two conditions, another program recording and the camera being in use, into one paused
 * state. The slots for them and for the setting store what changed and end in update(), which
 * pauses at once but resumes either directly or through the timer. The model is read only when a
 * slot runs, so a changed setting has no effect until onSettingChanged() is called.
 */
#include "CameraShareGuard.h"

#include "AnalysisContext.h"
#include "Clock.h"
#include "SettingsModel.h"

namespace monitor {

CameraShareGuard::CameraShareGuard(Clock& clock, settings::SettingsModel& settings, AnalysisContext& context,
                                   QObject* parent)
    : QObject(parent), m_clock(clock), m_settings(settings), m_context(context),
      m_resumeTimer(clock.createTimer(kResumeDelayMs, this))
{
    connect(m_resumeTimer, &Ticker::timeout, this, &CameraShareGuard::resume);
    m_context.shareCamera = m_settings.pauseForOtherCameraUse;
}

bool CameraShareGuard::waitingToResume() const
{
    return m_resumeTimer->isActive();
}

void CameraShareGuard::onCameraOpened()
{
    m_hadCamera = true;
}

void CameraShareGuard::onCameraInUse(bool inUse)
{
    if (inUse && !m_inUse) {
        if (m_hadCamera && m_noticeDay != m_clock.today()) {
            m_noticeDay = m_clock.today();
            emit sigCameraInUseNotice();
        }
        m_hadCamera = false;
    }
    m_inUse = inUse;
    update();
}

void CameraShareGuard::onRecordingChanged(bool recording)
{
    m_recording = recording;
    update();
}

void CameraShareGuard::onSettingChanged()
{
    m_context.shareCamera = m_settings.pauseForOtherCameraUse;
    update();
}

void CameraShareGuard::update()
{
    const bool call = m_recording && m_settings.pauseForOtherCameraUse;
    // Stays set until resume(), so a call that ends while the camera is still in use leads to the
    // delay and not to an immediate resume.
    if (call && !m_heldForCall) {
        m_heldForCall = true;
        m_context.cameraHeldForCall = true;
    }
    if (call || m_inUse) {
        // New use during the quiet time cancels it; the full 30 s run again afterwards.
        m_resumeTimer->stop();
        if (!m_paused) {
            m_paused = true;
            emit sigCameraPaused(true);
        }
        return;
    }
    if (!m_paused)
        return;
    // A camera that was only taken comes back when the service has it again.
    if (!m_heldForCall || !m_settings.pauseForOtherCameraUse) {
        resume();
        return;
    }
    // A further update during the quiet time must not start it afresh.
    if (!m_resumeTimer->isActive())
        m_resumeTimer->start();
}

void CameraShareGuard::resume()
{
    m_resumeTimer->stop();
    m_heldForCall = false;
    m_context.cameraHeldForCall = false;
    if (m_paused) {
        m_paused = false;
        emit sigCameraPaused(false);
    }
}

} // namespace monitor
