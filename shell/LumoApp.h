#pragma once

#include "SettingsModel.h"

#include <QObject>

#include <functional>

namespace shell {

// What the program starts and ends under the windows: the engine, the snooze watchers, the
// update client, the session watchers and the quit signals.
class AppParts {
public:
    virtual ~AppParts() = default;
    // The networks load while the window builds.
    virtual void startModelInitialisation() = 0;
    // A stored "do not step aside" must reach the camera service before it first starts.
    virtual void applyCameraShareSetting() = 0;
    virtual void startCaptureIfWanted() = 0;
    virtual void startCapture() = 0;
    // The first run's camera answer as a usage event.
    virtual void trackFirstRunCamera(bool allowed) = 0;
    virtual void createSnoozeWatchers() = 0;
    virtual void startUpdateCheck() = 0;
    // Today continues from the record file.
    virtual void startWorkTime() = 0;
    // Display, suspend and resume notifications.
    virtual void startSessionWatchers() = 0;
    // SIGTERM, SIGINT and the end of the session call `requested`; the event loop's end calls `ending`.
    virtual void installQuitSignals(std::function<void()> requested, std::function<void()> ending) = 0;

    // The quit routine's steps.
    virtual void endUsageEvents() = 0;
    virtual void shutdownEngine() = 0;
    // Camera switches a snooze turned off go back before the settings are written.
    virtual void restoreCameraSwitches() = 0;
    virtual void quitUpdater() = 0;
    // Starts the program anew once this one has quit (the new process must find the lock free).
    virtual void restartProgram() = 0;
};

// What the program asks of its main window while it starts and ends.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Pages, tray, navigation and their connections.
    virtual void buildWindow() = 0;
    // The first run's camera question; true when allowed.
    virtual bool askCameraOnFirstRun() = 0;
    // The first run's guides, after the answer is applied.
    virtual void showFirstRunGuides() = 0;
    virtual void refreshSettingsPage() = 0;
    virtual void refreshStatisticsPages() = 0;
    // The commands the program was started with.
    virtual void runStartCommands() = 0;
    // After a hidden start: the "running in the background" hint.
    virtual void showHiddenStartHint() = 0;
    // From now on a second start and the hot-key utility find the window.
    virtual void openPort() = 0;
    // Quit was asked for: tray and window go, then the event loop ends.
    virtual void exitFromQuitSignal() = 0;
    // The quit routine's last step: timers, hints and the guide go.
    virtual void closeWindows() = 0;
};

// The program's start-up order and quit routine, kept apart from the windows so both can be
// checked without a display. Qt Core only.
class LumoApp : public QObject {
    Q_OBJECT
public:
    LumoApp(AppParts& parts, settings::SettingsModel& model, QObject* parent = nullptr);
    ~LumoApp() override;

    // Runs the start-up in its order; `showWindow` false: a hidden start.
    void start(AppWindow& window, bool showWindow);
    // The quit routine; runs once, whatever ends the program.
    void quit();
    // The quit routine, then a new start of the program (for a new scale factor).
    void restart();

    // The first run was over (or skipped) when the settings were read.
    bool everLaunched() const { return m_everLaunched; }

private:
    // The camera answer decides every camera feature of both modes, then the guides show.
    void runFirstRun(AppWindow& window);
    void applyCameraAnswer(bool allowed);

    AppParts& m_parts;
    settings::SettingsModel& m_model;
    AppWindow* m_window = nullptr;
    bool m_everLaunched = false;
    bool m_quitDone = false;
};

} // namespace shell
