#pragma once

#include "LumoApp.h"
#include "SnoozeNoticeWindows.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace platform {
class PowerSource;
class SuspendWatcher;
} // namespace platform

namespace update_client {
class VersionManager;
} // namespace update_client

namespace shell {

class EngineHost;
class FeatureSwitches;
class PowerProcessor;
class ScreenManager;
class SingleInstance;

// The desktop program's parts under the main window: the engine host, the snooze watchers with
// their notices, the update client, the suspend watcher and the quit signals.
class ProgramParts : public QObject, public AppParts {
    Q_OBJECT
public:
    // `recordPath` empty keeps no records; `window` is the main window the engine's notices and
    // the update client belong to.
    ProgramParts(FeatureSwitches& switches, const QString& recordPath, QWidget* window);
    ~ProgramParts() override;

    EngineHost& engine() const { return *m_engine; }
    update_client::VersionManager* versionManager() const { return m_versionManager; }
    PowerProcessor* powerProcessor() const { return m_powerProcessor.get(); }
    ScreenManager* screenManager() const { return m_screenManager.get(); }

    void startModelInitialisation() override;
    void applyCameraShareSetting() override;
    void startCaptureIfWanted() override;
    void startCapture() override;
    void trackFirstRunCamera(bool allowed) override;
    void createSnoozeWatchers() override;
    void startUpdateCheck() override;
    void startWorkTime() override;
    void startSessionWatchers() override;
    void installQuitSignals(std::function<void()> requested, std::function<void()> ending) override;
    void endUsageEvents() override;
    void shutdownEngine() override;
    void restoreCameraSwitches() override;
    void quitUpdater() override;
    void restartProgram() override;
    // The lock a restart gives up before the new process starts.
    void setSingleInstance(SingleInstance* instance) { m_singleInstance = instance; }

public slots:
    // The snooze check boxes changed.
    void onSnoozePluginChanged();
    void onSnoozeExMonitorChanged();
    // The snooze watcher counted the screens anew.
    void onScreenCountChanged(int count);

signals:
    // A snooze changed the switches.
    void sigSwitchStatusChanged();
    void sigScreenCountChanged(int count);

private:
    FeatureSwitches& m_switches;
    SingleInstance* m_singleInstance = nullptr;
    EngineHost* m_engine = nullptr;
    update_client::VersionManager* m_versionManager = nullptr;
    // Declared in the order they depend on each other: the watchers go first at destruction.
    SnoozeNoticeWindows m_snoozeNotices;
    std::unique_ptr<platform::PowerSource> m_powerSource;
    std::unique_ptr<PowerProcessor> m_powerProcessor;
    std::unique_ptr<ScreenManager> m_screenManager;
    std::unique_ptr<platform::SuspendWatcher> m_suspendWatcher;
};

} // namespace shell
