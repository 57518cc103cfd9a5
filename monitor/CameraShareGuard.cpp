/*
 * Folds the recording state, the camera's use by others and the user's setting into one pause
 * state. The slots store what they hear and call update(), which picks the next state; enter()
 * alone changes it and applies the effects. A call takes precedence over plain camera use, and its
 * end normally leads through a timed wait.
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
    return m_state == State::ResumingAfterCall;
}

void CameraShareGuard::onCameraOpened()
{
    m_hadCamera = true;
}

void CameraShareGuard::onCameraInUse(bool inUse)
{
    // Only the change to in use counts. Clearing m_hadCamera below means a later notice needs the
    // camera opened again as well as a new day.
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
    if (call) {
        enter(State::PausedForCall);
        return;
    }
    switch (m_state) {
    case State::Free:
        if (m_inUse)
            enter(State::Paused);
        break;
    case State::Paused:
        // A camera that was only taken comes back when the service has it again.
        if (!m_inUse)
            enter(State::Free);
        break;
    case State::PausedForCall:
        // The end of the call is not enough: the state holds until the camera is free too.
        if (!m_inUse)
            enter(m_settings.pauseForOtherCameraUse ? State::ResumingAfterCall : State::Free);
        break;
    case State::ResumingAfterCall:
        // Going back stops the timer, so the full quiet time runs again afterwards.
        if (m_inUse)
            enter(State::PausedForCall);
        else if (!m_settings.pauseForOtherCameraUse)
            enter(State::Free);
        break;
    }
}

void CameraShareGuard::resume()
{
    enter(State::Free);
}

void CameraShareGuard::enter(State next)
{
    const State from = m_state;
    // Repeated reports end here; otherwise each one during the wait would restart the 30 seconds.
    if (next == from)
        return;
    m_state = next;
    if (next == State::ResumingAfterCall)
        m_resumeTimer->start();
    else
        m_resumeTimer->stop();
    // The capture thread gives the camera back for as long as a call holds it.
    m_context.cameraHeldForCall = next == State::PausedForCall || next == State::ResumingAfterCall;
    // Only crossing the border of Free is signalled, so moving from Paused to PausedForCall stays
    // silent.
    if ((from == State::Free) != (next == State::Free))
        emit sigCameraPaused(next != State::Free);
}

} // namespace monitor
