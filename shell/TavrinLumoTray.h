#pragma once

#include "Feature.h"

#include <QObject>
#include <QString>

#include <array>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace monitor {
class ReminderEngine;
} // namespace monitor

namespace shell {

class FeatureSwitches;

// The tray icon and its menu: open the window, pause the camera reminders for an hour, the four
// reminder switches, exit. The tooltip names the program and what it is doing, with the time a
// pause has left.
class TavrinLumoTray : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPauseMs = 60 * 60 * 1000;

    TavrinLumoTray(FeatureSwitches& switches, monitor::ReminderEngine& reminders, QWidget* window);
    ~TavrinLumoTray() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }
    QAction* showAction() const { return m_showAction; }
    QAction* pauseAction() const { return m_pauseAction; }
    QAction* exitAction() const { return m_exitAction; }
    QAction* featureAction(Feature feature) const { return m_featureActions[static_cast<int>(feature)]; }

    // What the tooltip says now.
    QString toolTipText() const;
    // The camera could not be opened (true) or opened (false); the tooltip says so.
    void setCameraFailed(bool failed);

public slots:
    // The menu follows the switches and the pause, and the tooltip with them.
    void refresh();

private:
    FeatureSwitches& m_switches;
    monitor::ReminderEngine& m_reminders;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    QAction* m_showAction = nullptr;
    QAction* m_pauseAction = nullptr;
    QAction* m_exitAction = nullptr;
    std::array<QAction*, 4> m_featureActions{};
    bool m_cameraFailed = false;
};

} // namespace shell
