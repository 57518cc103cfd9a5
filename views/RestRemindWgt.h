#pragma once

#include "PopupWindow.h"
#include "SettingsModel.h"

class QLabel;
class QPushButton;

namespace platform {
class SessionLock;
} // namespace platform

namespace views {

// The rest reminder after long continuous use. With the lock setting on it counts down from 60
// and then locks the session; otherwise it hides itself after 6 seconds.
class RestRemindWgt : public PopupWindow {
    Q_OBJECT
public:
    static constexpr int kHideMs = 6000;
    static constexpr int kLockTickMs = 1000;
    static constexpr int kCountdownStart = 60;
    static const QSize kSize;

    explicit RestRemindWgt(platform::SessionLock& sessionLock,
                           settings::SettingsModel& model = settings::settingsModel(),
                           monitor::Clock& clock = monitor::systemClock(), QWidget* parent = nullptr);

    // Fills in the minutes of continuous use and starts the countdown or the hide timer.
    void showFor(int minutes);

    int countdown() const { return m_countdown; }
    monitor::Ticker* lockTimer() const { return m_lockTimer; }
    QLabel* message() const { return m_message; }
    QLabel* secondLabel() const { return m_labelSecond; }
    QPushButton* userButton() const { return m_btnUser; }
    QPushButton* closeButton() const { return m_btnClose; }

public slots:
    void onLockTimeout();
    // "No more reminders today" or, during the countdown, "Don't lock".
    void onBtnUserClicked();
    // Hides only: a running countdown still locks the session.
    void onBtnCloseClicked();

private:
    void setCountdown(int seconds);

    platform::SessionLock& m_sessionLock;
    settings::SettingsModel& m_model;
    monitor::Ticker* m_lockTimer;
    int m_countdown = kCountdownStart;
    QWidget* m_countdownBox;
    QLabel* m_labelSecondShadow; // made first, so the number is drawn over it
    QLabel* m_labelSecond;
    QLabel* m_message;
    QPushButton* m_btnUser;
    QPushButton* m_btnClose;
};

} // namespace views
