#pragma once

#include "PopupWindow.h"
#include "ReminderPopups.h"
#include "SettingsModel.h"

class QLabel;
class QPushButton;

namespace views {

// The common reminder pop-up of distance, posture and attention: a message, "No more reminders
// today" ("今天不再提示") and a close button, at the bottom right of the primary screen, hiding itself after
// 6 seconds.
class RemindWgt : public PopupWindow {
    Q_OBJECT
public:
    static constexpr int kHideMs = 6000;
    static const QSize kSize;

    monitor::ReminderKind kind() const { return m_kind; }
    // Starts the hide timer and shows the window, unless the kind was silenced for today.
    void showRemind();
    void hideRemind() { popDown(); }

    QLabel* message() const { return m_message; }
    QPushButton* userButton() const { return m_btnUser; }
    QPushButton* closeButton() const { return m_btnClose; }

public slots:
    void onBtnCloseClicked();
    // "No more reminders today": no more pop-ups of this kind today, also after a restart.
    void onBtnUserClicked();

protected:
    // Called before each showing, for a message that depends on the settings.
    virtual void updateMessage() {}
    settings::SettingsModel& model() const { return m_model; }

    RemindWgt(monitor::ReminderKind kind, const QString& framePicture, const QString& message,
              settings::SettingsModel& model, monitor::Clock& clock, QWidget* parent);

private:
    bool& allowedToday() const;

    monitor::ReminderKind m_kind;
    settings::SettingsModel& m_model;
    QLabel* m_message;
    QPushButton* m_btnUser;
    QPushButton* m_btnClose;
};

class DistanceRemindWgt : public RemindWgt {
    Q_OBJECT
public:
    explicit DistanceRemindWgt(settings::SettingsModel& model = settings::settingsModel(),
                               monitor::Clock& clock = monitor::systemClock(), QWidget* parent = nullptr);

    // The message for the user's distance limit ("距离限制"), in centimetres.
    static QString messageFor(int limitCm);

protected:
    void updateMessage() override;
};

class PostureRemindWgt : public RemindWgt {
    Q_OBJECT
public:
    explicit PostureRemindWgt(settings::SettingsModel& model = settings::settingsModel(),
                              monitor::Clock& clock = monitor::systemClock(), QWidget* parent = nullptr);
};

class AttentionRemindWgt : public RemindWgt {
    Q_OBJECT
public:
    explicit AttentionRemindWgt(settings::SettingsModel& model = settings::settingsModel(),
                                monitor::Clock& clock = monitor::systemClock(), QWidget* parent = nullptr);
};

} // namespace views
