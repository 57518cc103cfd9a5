#pragma once

#include "SnoozeWatcher.h"

#include <QTimer>

#include <functional>

namespace shell {

// The external-monitor snooze: while more than one monitor is attached and the user allows
// it (snoozeExMonitor), distance, posture and attention watching rest. Monitors are
// counted once a second, so one attached and removed within that second goes unnoticed.
class ScreenManager : public SnoozeWatcher {
    Q_OBJECT
public:
    using ScreenCounter = std::function<int()>;
    static constexpr int kCheckIntervalMs = 1000;

    // Starts counting at once; call onCheckScreen() once right after creating. Without a
    // counter the screens of QGuiApplication are counted.
    explicit ScreenManager(SnoozeNoticeFactory& notices, ScreenCounter countScreens = {},
                           QObject* parent = nullptr);

    static int countApplicationScreens();

    // At quit: with several monitors attached the first time, the camera features are put
    // back as they were at start, so the stored settings keep them (MoreScreenStatus).
    void restoreCameraSwitchesAtQuit();

signals:
    void sigScreenCountChanged(int count);
    void sigRestoreNoExMonitorStatus();

public slots:
    // The external-monitor snooze check box changed.
    void onSigSnoozeExMonitorChanged();
    void onCheckScreen();
    void onScreenAdded();
    void RestoreStatusAndRemind(bool remind);

protected:
    void emitRestoreStatus() override { emit sigRestoreNoExMonitorStatus(); }

private:
    ScreenCounter m_countScreens;
    SnoozeFeatures m_featuresAtStart;
    int m_lastCount = 1;
    QTimer m_timer;
};

} // namespace shell
