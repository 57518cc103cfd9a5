#pragma once

#include <QDate>
#include <QObject>

#include <functional>

namespace settings {
struct SettingsModel;
} // namespace settings

namespace monitor {

class Clock;
class Ticker;

// Counts the computer's use today and since the last break, and the seconds in which distance
// and posture were watched with someone in front of the screen. A one-second work timer drives
// the counting and the per-minute, two-minute and date-change signals. The session lock is read
// at 200 ms steps, but only at the step after the lock says its state changed and at the step a
// lock becomes a break, so an unchanging lock costs no wake-ups. A lock of 20 minutes and
// 1 second counts as a break.
class WorkTimeManager : public QObject {
    Q_OBJECT
public:
    // Answers whether the desktop session is locked now; any failure counts as not locked.
    using SessionLockProbe = std::function<bool()>;

    static constexpr int kWorkTimerMs = 1000;
    static constexpr int kLockPollMs = 200;
    static constexpr qint64 kBreakLockMs = 1201000;
    static constexpr int kSaveIntervalSeconds = 120;

    // Reads the lock state at the first step; the owner starts the work timer with startWorkTimer()
    // and calls onSessionLockChanged() whenever the probe may answer differently.
    WorkTimeManager(Clock& clock, settings::SettingsModel& settings, SessionLockProbe sessionLocked,
                    QObject* parent = nullptr);

    void startWorkTimer();

    int continuousMinutes() const { return m_continuousSeconds / 60; }
    int workMinutes() const { return m_workSecondsToday / 60; }
    int continuousSeconds() const { return m_continuousSeconds; }
    int workSecondsToday() const { return m_workSecondsToday; }
    int distanceMeasured() const { return m_distanceMeasuredSeconds; }
    int postureMeasured() const { return m_postureMeasuredSeconds; }
    QDate currentDay() const { return m_currentDay; }
    bool sessionLocked() const { return m_sessionLocked; }
    bool isWorkTimerActive() const;
    // Whether a lock step or the break step is pending.
    bool isLockPollActive() const;

    void setPersonPresent(bool present) { m_personPresent = present; }
    void resetDay();
    // Continues today from the record file.
    void addStored(int workMinutes, int distanceSeconds, int postureSeconds);
    // Display on and off: off stops both timers and starts the continuous time afresh.
    void setEnabled(bool enabled);

signals:
    void SigComputerLocked(bool locked);
    void SigOneMinute();
    // Despite its name, fires every kSaveIntervalSeconds (120) work-seconds.
    void SigFiveMinutes();
    void SigDateChanged();

public slots:
    void onWorkTimerOut();
    void onCalculateTimeOut();
    void onSigComputerLocked(bool locked);
    // The lock state may have changed: it is read at the next 200 ms step.
    void onSessionLockChanged();

private:
    Clock& m_clock;
    settings::SettingsModel& m_settings;
    SessionLockProbe m_sessionLockedProbe;
    Ticker* m_workTimer;
    Ticker* m_lockPollTimer; // one step after a change, then stopped
    Ticker* m_breakTimer;    // the step at which the running lock becomes a break

    int m_continuousSeconds = 0;
    int m_workSecondsToday = 0;
    int m_distanceMeasuredSeconds = 0;
    int m_postureMeasuredSeconds = 0;
    bool m_personPresent = false;
    bool m_sessionLocked = false;
    bool m_enabled = true;
    qint64 m_lockChangedAt = 0;
    QDate m_currentDay;
};

} // namespace monitor
