/*
 * Counts working time, one second per timer tick, and stops counting when the session is seen
 * locked. onWorkTimerOut() advances the counters and emits the date, minute and save signals.
 * onCalculateTimeOut() reads the lock probe and on a change emits SigComputerLocked, which stops
 * or starts the work timer. Its lock steps are single shots, and a second timer brings another
 * look once a lock may count as a break.
 */
#include "WorkTimeManager.h"

#include "Clock.h"
#include "SettingsModel.h"

namespace monitor {

WorkTimeManager::WorkTimeManager(Clock& clock, settings::SettingsModel& settings,
                                 SessionLockProbe sessionLocked, QObject* parent)
    : QObject(parent), m_clock(clock), m_settings(settings), m_sessionLockedProbe(std::move(sessionLocked)),
      m_workTimer(clock.createTimer(kWorkTimerMs, this)),
      m_lockPollTimer(clock.createTimer(kLockPollMs, this)),
      m_breakTimer(clock.createTimer(kBreakLockMs, this)), m_currentDay(clock.today())
{
    static_assert(kBreakLockMs % kLockPollMs == 0, "a break begins at a lock step");
    connect(m_workTimer, &Ticker::timeout, this, &WorkTimeManager::onWorkTimerOut);
    connect(m_lockPollTimer, &Ticker::timeout, this, [this] {
        // One start gives one step; left running, the timer would also make onSessionLockChanged()
        // skip its start.
        m_lockPollTimer->stop();
        onCalculateTimeOut();
    });
    connect(m_breakTimer, &Ticker::timeout, this, [this] {
        m_breakTimer->stop();
        onCalculateTimeOut();
    });
    // Connected before outside handlers can be, so the work timer has already followed the lock
    // when they run.
    connect(this, &WorkTimeManager::SigComputerLocked, this, &WorkTimeManager::onSigComputerLocked);
    m_lockPollTimer->start();
}

void WorkTimeManager::onSessionLockChanged()
{
    // A step already pending reads the newest state; restarting it would let a flickering lock
    // postpone the step for ever.
    if (m_enabled && !m_lockPollTimer->isActive())
        m_lockPollTimer->start();
}

void WorkTimeManager::startWorkTimer()
{
    if (!m_workTimer->isActive()) {
        m_workTimer->start();
    }
}

bool WorkTimeManager::isWorkTimerActive() const
{
    return m_workTimer->isActive();
}

bool WorkTimeManager::isLockPollActive() const
{
    return m_lockPollTimer->isActive() || m_breakTimer->isActive();
}

void WorkTimeManager::resetDay()
{
    m_continuousSeconds = 0;
    m_workSecondsToday = 0;
    m_distanceMeasuredSeconds = 0;
    m_postureMeasuredSeconds = 0;
    m_currentDay = m_clock.today();
}

void WorkTimeManager::addStored(int workMinutes, int distanceSeconds, int postureSeconds)
{
    // Adds to the running totals, so a second call counts twice. 12 minutes add 720 s; whole
    // minutes leave the remainder that the minute signal tests unchanged.
    m_workSecondsToday += workMinutes * 60;
    m_distanceMeasuredSeconds += distanceSeconds;
    m_postureMeasuredSeconds += postureSeconds;
}

void WorkTimeManager::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled) {
        startWorkTimer();
        // The lock may have changed unseen meanwhile.
        onSessionLockChanged();
        return;
    }
    m_workTimer->stop();
    m_lockPollTimer->stop();
    m_breakTimer->stop();
    // Just the continuous run is dropped; the day's totals stay.
    m_continuousSeconds = 0;
}

void WorkTimeManager::onWorkTimerOut()
{
    ++m_continuousSeconds;
    ++m_workSecondsToday;
    const settings::ModeProfile& profile = m_settings.active;
    if (m_personPresent && profile.postureCalculateEnabled) {
        ++m_postureMeasuredSeconds;
    }
    if (profile.distanceCalculateEnabled && m_personPresent) {
        ++m_distanceMeasuredSeconds;
    }
    // Handlers run directly, so each finishes before the next step reads the counters.
    if (m_clock.today() != m_currentDay) {
        // After construction m_currentDay changes only in resetDay(), so this repeats on each tick
        // until that is called. If a handler calls it, m_workSecondsToday is 0 below, and the
        // minute and save signals both follow in this tick.
        emit SigDateChanged();
    }
    if (m_workSecondsToday % 60 == 0) {
        emit SigOneMinute();
    }
    if (m_workSecondsToday % kSaveIntervalSeconds == 0) {
        emit SigFiveMinutes();
    }
}

void WorkTimeManager::onCalculateTimeOut()
{
    const bool locked = m_sessionLockedProbe && m_sessionLockedProbe();
    const qint64 now = m_clock.nowMs();
    if (locked != m_sessionLocked) {
        m_lockChangedAt = now;
        if (locked)
            m_breakTimer->start();
        else
            m_breakTimer->stop();
        emit SigComputerLocked(locked);
    }
    m_sessionLocked = locked;
    // In the step that first sees the lock the difference is 0. The break timer leads here again
    // after kBreakLockMs; if the session is still locked, the continuous run starts over, while a
    // shorter lock leaves it as it was.
    if (locked && now - m_lockChangedAt >= kBreakLockMs) {
        m_continuousSeconds = 0;
    }
}

void WorkTimeManager::onSigComputerLocked(bool locked)
{
    if (locked) {
        m_workTimer->stop();
    } else {
        startWorkTimer();
    }
}

} // namespace monitor
