#pragma once

#include "Clock.h"
#include "ExposeInfoWgt.h"
#include "ReminderPopups.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace platform {
class SessionLock;
} // namespace platform

namespace settings {
struct SettingsModel;
} // namespace settings

namespace views {

class RemindWgt;
class RestRemindWgt;

// The engine's pop-ups as real windows, each made on first use and kept.
class ReminderPopupWindows : public monitor::ReminderPopups {
public:
    // The picture-quality notice belongs to exposeParent (the main window) when one is given; the
    // windows time themselves on clock.
    ReminderPopupWindows(platform::SessionLock& sessionLock, settings::SettingsModel& model,
                         QWidget* exposeParent = nullptr, monitor::Clock& clock = monitor::systemClock());
    ~ReminderPopupWindows() override;

    void showReminder(monitor::ReminderKind kind) override;
    void hideReminder(monitor::ReminderKind kind) override;
    bool isReminderVisible(monitor::ReminderKind kind) const override;
    void showRestFor(int minutes) override;
    void showExposeNotice(bool covered) override;
    void hideExposeNotice() override;

    // The window of a kind, or null while it has not been needed yet.
    RemindWgt* reminderWindow(monitor::ReminderKind kind) const;
    RestRemindWgt* restWindow() const { return m_rest.get(); }
    ExposeInfoWgt* exposeWindow() const { return m_expose; }

private:
    RemindWgt& reminder(monitor::ReminderKind kind);

    platform::SessionLock& m_sessionLock;
    settings::SettingsModel& m_model;
    QWidget* m_exposeParent;
    monitor::Clock& m_clock;
    std::unique_ptr<RemindWgt> m_distance;
    std::unique_ptr<RemindWgt> m_posture;
    std::unique_ptr<RemindWgt> m_attention;
    std::unique_ptr<RestRemindWgt> m_rest;
    QPointer<ExposeInfoWgt> m_expose;
};

// The reminder, rest and picture-quality pop-ups as real windows. They read and write the
// pop-allowed-today flags of settings::settingsModel() and sit at the bottom right of the
// primary screen; the rest pop-up locks the session through sessionLock when its countdown ends.
std::unique_ptr<monitor::ReminderPopups> createReminderPopups(platform::SessionLock& sessionLock,
                                                              QWidget* exposeParent = nullptr);

} // namespace views
