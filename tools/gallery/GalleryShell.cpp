// Shots of the windows in shell/: the main window on each of its pages, the running hint and the
// snooze notices.

#include "AnalysisContext.h"
#include "AppState.h"
#include "CameraInUseNotice.h"
#include "DayRecord.h"
#include "ExScreenRemindWgt.h"
#include "ExScreenRemoveRemindWgt.h"
#include "Gallery.h"
#include "PowerPluginRemindWgt.h"
#include "PowerRemindWgt.h"
#include "RecordStore.h"
#include "RunningMessageBox.h"
#include "SettingsStore.h"
#include "TavrinLumo.h"
#include "TavrinLumoTray.h"

#include <QDate>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace tools::gallery {

namespace {

// A user of some weeks: every day worked, distance and posture mostly good.
monitor::DayRecord sampleDay(const QDate& date, int seed)
{
    // Work time is in minutes and the other times are in seconds, hence the factor 60. The seed
    // alone decides the numbers. Seed 10 gives 180 + 370 % 240 = 310 minutes, or 18600 seconds, of
    // which 80 % (14880) are at a good distance and 60 % (11160) in a good posture.
    monitor::DayRecord day;
    day.date = date;
    day.workTime = 180 + (seed * 37) % 240;
    day.distanceGoodTime = day.workTime * 60 * (70 + seed % 25) / 100;
    // Taken as the remainder, not as a percentage of its own, so good and bad add up to the work
    // time whatever the division rounds off.
    day.distanceBadTime = day.workTime * 60 - day.distanceGoodTime;
    day.postureGoodTime = day.workTime * 60 * (60 + (seed * 7) % 35) / 100;
    day.postureBadTime = day.workTime * 60 - day.postureGoodTime;
    // The four shares are 4, 2, 3 and 1 tenths, so together they make up the bad time, less a few
    // seconds at most lost in rounding: 7440 seconds become 2976, 1488, 2232 and 744.
    day.postureBadHeadLeftTime = day.postureBadTime * 4 / 10;
    day.postureBadHeadRightTime = day.postureBadTime * 2 / 10;
    day.postureBadBodyLeftTime = day.postureBadTime * 3 / 10;
    day.postureBadBodyRightTime = day.postureBadTime / 10;
    return day;
}

// Settings of a user who has been here before, with rest, distance and posture on and the camera
// not allowed, so no camera service starts; the record file holds the sample days.
void prepareSampleUser()
{
    // Once per process: the shots that need the sample user all call this, and they share the one
    // settings store and record file it leaves behind.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    config.mkpath(QStringLiteral("Tavrin/TavrinLumo"));
    {
        using settings::Key;
        using settings::ProfileKey;
        // This empties whatever store the environment leads to, so XDG_CONFIG_HOME must already
        // point to a temporary folder, as main() and GalleryApplication arrange. The temporary
        // QSettings is destroyed at the end of the statement and so writes the clearing out before
        // the store below opens.
        QSettings(QLatin1String(settings::SettingsStore::organisation()),
                  QLatin1String(settings::SettingsStore::application()))
            .clear();
        settings::SettingsStore store;
        store.write(Key::EverLaunched, true);
        store.write(Key::CameraEnabled, false);
        store.write(Key::AdultMode, true);
        store.write(Key::CanAutoRunHintShow, false);
        for (const ProfileKey key : {ProfileKey::RestCalculateEnabled, ProfileKey::DistanceCalculateEnabled,
                                     ProfileKey::PostureCalculateEnabled})
            store.write(key, settings::Mode::Adult, true);
        store.write(ProfileKey::AttentionCalculateEnabled, settings::Mode::Adult, false);
    }

    const QDate today = QDate::currentDate();
    monitor::RecordStore records;
    // Fills the 59 days from yesterday backwards; today is left out because save() gets it
    // separately. The seed is the distance from today, so the figures stay the same from one day
    // to the next and just the dates move.
    for (int back = 1; back < 60; ++back)
        records.recordFor(today.addDays(-back)) = sampleDay(today.addDays(-back), back);
    const monitor::DayRecord partOfToday = sampleDay(today, 0);
    const QString dataDirectory = config.filePath(QStringLiteral("Tavrin/TavrinLumo"));
    records.save(dataDirectory + QStringLiteral("/record.json"), partOfToday);
    // The same folder the record file was just saved to, so the shell's data directory and the
    // sample records agree.
    shell::appState().dataDirectory = dataDirectory;
}

// `button` is the object name of the push button that leads to the wanted page, or null for the
// page the window opens on. The name must exist in the window, since the result of the search is
// used at once.
std::unique_ptr<QWidget> mainWindow(const char* button)
{
    prepareSampleUser();
    // The second argument is true here and false in the tray and error box shots, where the main
    // window is not the picture.
    auto window = std::make_unique<shell::TavrinLumo>(nullptr, true);
    if (button)
        window->findChild<QPushButton*>(QLatin1String(button))->click();
    return window;
}

// The tray's menu as it opens: the same items, while the window they belong to lives on.
class TrayMenuShot : public QMenu {
public:
    // The window has to be built first, since it supplies the tray, the menu and the actions.
    // Pausing comes before the actions are taken over, so the picture shows the menu as it is
    // after the click.
    explicit TrayMenuShot(bool paused)
    {
        prepareSampleUser();
        m_window = std::make_unique<shell::TavrinLumo>(nullptr, false);
        if (paused)
            m_window->tray()->pauseAction()->trigger();
        QMenu* menu = m_window->tray()->menu();
        setStyleSheet(menu->styleSheet());
        // addActions() shares the window's own QAction objects and does not take ownership of
        // them; the style sheet has to be copied because this is another menu than the tray's.
        addActions(menu->actions());
        // Drawn as a plain window: a popup would take the mouse and keyboard of the whole run.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        adjustSize();
    }
    // Runs before m_window is destroyed, so the borrowed actions are let go while they still
    // exist. actions() returns a list of its own, which makes removing during the loop harmless.
    ~TrayMenuShot() override
    {
        for (QAction* action : actions())
            removeAction(action);
    }

private:
    // Owns the actions shown in this menu, so it has to live as long as the shot.
    std::unique_ptr<shell::TavrinLumo> m_window;
};

std::unique_ptr<QWidget> trayMenu(bool paused)
{
    return std::make_unique<TrayMenuShot>(paused);
}

// The error box of a start whose models could not be loaded, over the hidden main window.
std::unique_ptr<QWidget> modelInitFailed()
{
    prepareSampleUser();
    // A plain pointer, because the window is not what the caller gets: the connection below
    // deletes it when the box goes.
    auto* window = new shell::TavrinLumo(nullptr, false);
    window->onSigModelInitDone(false);
    // Found as a child of the window, so this has to come before the box is detached.
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("modelInitFailedBox"));
    // The shot owns the box; the window it came from goes with it.
    box->setParent(nullptr, box->windowFlags());
    // The unique_ptr is the one owner now; a box that deleted itself on closing would be deleted a
    // second time.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // By now the box is no longer the window's child, so deleting the window here does not reach
    // back to the box being destroyed.
    QObject::connect(box, &QObject::destroyed, [window] { delete window; });
    return std::unique_ptr<QWidget>(box);
}

std::unique_ptr<QWidget> settingsPage()
{
    auto window = mainWindow(nullptr);
    // The cast holds because mainWindow() builds a TavrinLumo and returns it under its base type.
    static_cast<shell::TavrinLumo&>(*window).onBtnSettingsClicked();
    return window;
}

std::unique_ptr<QWidget> runningHint(int mode, bool cameraOpen)
{
    // The analysis context is shared by the whole process. The flag is set before the hint is
    // built and put back to false afterwards, so a later shot does not inherit an open camera.
    monitor::analysisContext().cameraOpen = cameraOpen;
    auto hint = std::make_unique<shell::RunningMessageBox>();
    hint->showMode(mode);
    monitor::analysisContext().cameraOpen = false;
    return hint;
}

// Notice can be any widget built from a SnoozeFeatures that has a showNotice(). The three switches
// tell which features the notice is about.
template <class Notice> std::unique_ptr<QWidget> notice(bool distance, bool posture, bool attention)
{
    shell::SnoozeFeatures features;
    features.distance = distance;
    features.posture = posture;
    features.attention = attention;
    auto window = std::make_unique<Notice>(features);
    window->showNotice();
    return window;
}

// These objects are constructed during static initialisation, before there is a QApplication, so
// each hands over a function to build its window later. GalleryTest fails if two shots end up with
// the same file name.
const Registration tray{"tray-menu", "", [] { return trayMenu(false); }};
const Registration trayPaused{"tray-menu", "paused", [] { return trayMenu(true); }};
const Registration initFailed{"model-init-failed", "", modelInitFailed};
const Registration today{"main-window", "today", [] { return mainWindow(nullptr); }};
const Registration yesterday{"main-window", "yesterday", [] { return mainWindow("btnYesterday"); }};
const Registration past7{"main-window", "past-7-days", [] { return mainWindow("btnPast7Days"); }};
const Registration past30{"main-window", "past-30-days", [] { return mainWindow("btnPast30Days"); }};
const Registration settings{"main-window", "settings", settingsPage};
const Registration hintRunning{"running-hint", "camera-on", [] { return runningHint(0, true); }};
const Registration hintNoCamera{"running-hint", "", [] { return runningHint(0, false); }};
const Registration hintClosed{"running-hint", "closed", [] { return runningHint(1, false); }};
const Registration battery{"snooze-battery", "",
                           [] { return notice<shell::PowerRemindWgt>(true, true, false); }};
const Registration batteryAll{"snooze-battery", "all",
                              [] { return notice<shell::PowerRemindWgt>(true, true, true); }};
const Registration powerBack{"snooze-power-back", "",
                             [] { return notice<shell::PowerPluginRemindWgt>(true, true, false); }};
const Registration monitorAttached{"snooze-monitor-attached", "",
                                   [] { return notice<shell::ExScreenRemindWgt>(true, true, false); }};
// The one notice here with posture off and attention on, so this combination gets a picture too.
const Registration monitorRemoved{"snooze-monitor-removed", "",
                                  [] { return notice<shell::ExScreenRemoveRemindWgt>(true, false, true); }};
const Registration cameraInUse{"camera-in-use", "",
                               [] { return std::make_unique<shell::CameraInUseNotice>(); }};

} // namespace

} // namespace tools::gallery
