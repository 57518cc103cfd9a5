/*
 * Turns a polled monitor count into the start and end of a snooze. A repeating timer calls
 * onCheckScreen(), which compares the count with m_lastCount and acts just on a difference. A
 * change of the user's setting arrives through onSigSnoozeExMonitorChanged(), which counts again
 * by itself. Both store the new count before they enter or leave the snooze.
 */
#include "ScreenManager.h"

#include "AppState.h"
#include "SettingsModel.h"

#include <QGuiApplication>

namespace shell {

ScreenManager::ScreenManager(SnoozeNoticeFactory& notices, ScreenCounter countScreens, QObject* parent)
    : SnoozeWatcher(SnoozeCause::Monitor, notices, parent),
      m_countScreens(countScreens ? std::move(countScreens) : &ScreenManager::countApplicationScreens),
      m_featuresAtStart(SnoozeFeatures::of(settings::settingsModel().active))
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenManager::onCheckScreen);
    m_timer.start();
}

int ScreenManager::countApplicationScreens()
{
    return QGuiApplication::screens().size();
}

void ScreenManager::onCheckScreen()
{
    const int count = m_countScreens();
    if (count == m_lastCount)
        return;
    const int last = m_lastCount;
    m_lastCount = count;
    // 1 to 2 monitors enters the snooze and 2 to 1 ends it; 2 to 3 takes neither branch and is
    // just reported.
    if (last < 2 && count > 1) {
        onScreenAdded();
    } else if (last > 1 && count == 1) {
        appState().externalMonitorPresent = false;
        RestoreStatusAndRemind(true);
    }
    emit sigScreenCountChanged(count);
}

void ScreenManager::onScreenAdded()
{
    appState().externalMonitorPresent = true;
    enterSnooze();
}

void ScreenManager::RestoreStatusAndRemind(bool remind)
{
    // On battery the snooze stays active here, even though the monitor is gone.
    if (settings::settingsModel().snoozeActive && appState().powerConnected)
        leaveSnooze();
    if (remind)
        remindFeaturesBack();
}

void ScreenManager::onSigSnoozeExMonitorChanged()
{
    if (!settingOn())
        appState().externalMonitorPresent = false;
    const int count = m_countScreens();
    const bool changed = count != m_lastCount;
    // Stored here too, so the next tick does not handle the same change again.
    m_lastCount = count;
    if (count >= 2) {
        if (settingOn()) {
            appState().externalMonitorPresent = true;
            enterSnooze();
        } else if (settings::settingsModel().snoozeActive && appState().powerConnected) {
            leaveSnooze();
        }
    }
    if (changed)
        emit sigScreenCountChanged(count);
}

void ScreenManager::restoreCameraSwitchesAtQuit()
{
    settings::SettingsModel& model = settings::settingsModel();
    // A set MoreScreenStatus means that an earlier quit has already put the switches back.
    if (m_countScreens() <= 1 || model.MoreScreenStatus)
        return;
    model.MoreScreenStatus = true;
    model.active.distanceCalculateEnabled = m_featuresAtStart.distance;
    model.active.postureCalculateEnabled = m_featuresAtStart.posture;
    model.active.attentionCalculateEnabled = m_featuresAtStart.attention;
}

} // namespace shell
