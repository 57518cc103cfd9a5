#pragma once

#include "LumoApp.h"
#include "MessagePort.h"
#include "QuikoraCommands.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QScreen;
class QStackedWidget;
class QTimer;

namespace platform {
class PowerSource;
class SuspendWatcher;
} // namespace platform

namespace update_client {
class VersionManager;
} // namespace update_client

namespace views {
class AdultPostureGuide;
class CameraOpenFailedWgt;
class DayStatisticWgt;
class MoreDaysWgt;
} // namespace views

namespace shell {

class CameraInUseNotice;
class EngineHost;
class FeatureSwitches;
class NewGuideWgt;
class PowerProcessor;
class ProgramParts;
class RunningMessageBox;
class ScreenManager;
class SettingPage;
class SingleInstance;
class StartPageWgt;
class TavrinLumoTray;
class WindowPort;

// The main window: the home page with the statistics pages, the settings page, the tray icon,
// and the message port through which a second start and the hot-key utility reach the program.
// The monitoring engine lives in EngineHost; this class forwards user actions to it. The hot-key
// utility's commands act on it through QuikoraTarget.
class TavrinLumo : public QMainWindow, public QuikoraTarget, public AppWindow {
    Q_OBJECT
public:
    // `startPage` is the page shown during start-up (not owned); `showWindow` false: hidden start.
    TavrinLumo(StartPageWgt* startPage, bool showWindow, QWidget* parent = nullptr);
    ~TavrinLumo() override;

    // The lock a restart for a new scale factor gives up before the new process starts.
    void setSingleInstance(SingleInstance* instance);

    EngineHost& engine() { return *m_engine; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    TavrinLumoTray* tray() const { return m_tray; }
    RunningMessageBox* runningMessageBox() const { return m_runningMessageBox; }
    SettingPage* settingPage() const { return m_settingPage; }
    FeatureSwitches& featureSwitches() const { return *m_switches; }
    views::AdultPostureGuide* postureGuide() const { return m_postureGuide; }
    PowerProcessor* powerProcessor() const;
    ScreenManager* screenManager() const;
    update_client::VersionManager* versionManager() const { return m_versionManager; }

    // The first run's new-user guide over a picture of the home page with sample content.
    std::unique_ptr<NewGuideWgt> createNewGuide();

    // QuikoraTarget
    bool askCameraPermission() override;
    void setSettingsSwitch(QuikoraFeature feature, bool on) override;
    void clearPostureHistory() override;
    void selectModeItem(int index) override;
    void openSettingsPage() override;

public slots:
    void onBtnMiniClicked();
    void onBtnCloseClicked();
    void UpdateStackPage(int id, bool checked);
    void onBtnSettingsClicked();
    void onBackBtnClicked();
    void onBtnPostureGuideClicked();
    void onBackFromPostureGuide();
    void onPostureGuidePageFinished();
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onShowMainAction();
    void onExitAppAction();
    void onSigShowMainWin(bool visible);
    void onScreenCountChanged(int count);
    void onLogicalDPIChanged(qreal dpi);
    void onScreenAdded(QScreen* screen);
    void onLogicalDotsPerInchChanged(qreal dpi);
    void onTimerHideWinFeature();
    void onTimerOpenSetUIFirstRun();
    void onQuikoraGetAllSettings();
    void onSigModelInitDone(bool ok);
    void onCameraOpened();
    void onCameraOpenFailed();
    // Suspend (true) and resume (false), from the session layer's PrepareForSleep.
    void onPrepareForSleep(bool sleeping);
    // SIGTERM, SIGINT and the end of the desktop session end the program like the tray's "Quit".
    void onQuitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tests stand in for a desktop with or without a tray.
    virtual bool systemTrayAvailable() const;

private:
    void setupUi();
    QWidget* createTitleBar();
    QWidget* createHomePage();
    void createTrayIcon();
    void connectPages();
    // A page's "turn it on" buttons switch distance and posture.
    template <typename Page> void connectFeatureRequests(Page* page);
    void connectEngine();
    void refreshTodayPage();
    void showSettingsPage();
    void applyScaleAdjustment();
    void onPortMessage(const platform::PortMessage& message);
    // AppWindow
    void buildWindow() override;
    bool askCameraOnFirstRun() override;
    void showFirstRunGuides() override;
    void refreshSettingsPage() override;
    void refreshStatisticsPages() override;
    void runStartCommands() override;
    void showHiddenStartHint() override;
    void openPort() override;
    void exitFromQuitSignal() override;
    void closeWindows() override;
    void connectProgramParts();

    void showCameraOpenFailedNotice();       // the camera-open-failed pop-up
    void runFirstRunGuides();                // first-run posture and new-user guides
    void runPostureGuideFirstRun();          // the posture guide's first-run use, waited for
    void showPostureGuide(bool firstRunUse); // capture for the guide, then the guide itself
    // Creates the posture guide on first use and connects it; it lives as long as the window.
    void InitAdultPostureConnects(bool firstRunUse);

    std::unique_ptr<ProgramParts> m_parts;
    LumoApp* m_app = nullptr;
    EngineHost* m_engine = nullptr;
    StartPageWgt* m_startPage = nullptr;
    WindowPort* m_port = nullptr;
    bool m_showWindow = true;
    bool m_cameraUsable = true;

    QStackedWidget* m_stackedWidgetMain = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_pageHome = nullptr;
    QButtonGroup* m_dayButtons = nullptr;
    QPushButton* m_btnToday = nullptr;
    QPushButton* m_btnSettings = nullptr;
    QLabel* m_labelTitle = nullptr;
    FeatureSwitches* m_switches = nullptr;
    SettingPage* m_settingPage = nullptr;
    views::DayStatisticWgt* m_todayPage = nullptr;
    views::DayStatisticWgt* m_yesterdayPage = nullptr;
    views::MoreDaysWgt* m_past7Page = nullptr;
    views::MoreDaysWgt* m_past30Page = nullptr;
    views::AdultPostureGuide* m_postureGuide = nullptr;
    // Set when the user passed the posture guide of the first run.
    bool m_postureGuideFinished = false;

    TavrinLumoTray* m_tray = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    RunningMessageBox* m_runningMessageBox = nullptr;
    QMessageBox* m_modelInitFailedBox = nullptr;
    QTimer* m_hideWinTimer = nullptr;
    QTimer* m_openSettingsTimer = nullptr;

    bool m_dragging = false;
    QPoint m_lastMousePos;
    QScreen* m_screen = nullptr;
    qreal m_initialDpi = 0;
    bool m_quitting = false;
    bool m_firstTrayClick = true;
    // After a hidden start with camera features on, the next opening of the camera shows the hint.
    bool m_hintOnCameraOpen = false;

    QuikoraCommands m_quikora{*this};
    CameraInUseNotice* m_cameraInUseNotice = nullptr;
    QPointer<views::CameraOpenFailedWgt> m_cameraOpenFailed;
    update_client::VersionManager* m_versionManager = nullptr;
};

} // namespace shell
