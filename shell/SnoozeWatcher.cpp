#include "SnoozeWatcher.h"

#include "AppSettings.h"
#include "AppState.h"
#include "SettingsModel.h"

#include <QCoreApplication>
#include <QStringList>

namespace shell {

namespace {

// Rest, work time and the numbers as stored; every camera feature off.
settings::ModeProfile snoozeProfileOf(const settings::ModeProfile& stored)
{
    settings::ModeProfile p = stored;
    p.distanceCalculateEnabled = p.distancePopEnabled = p.distanceVoiceEnabled = false;
    p.postureCalculateEnabled = p.posturePopEnabled = p.postureVoiceEnabled = false;
    p.attentionCalculateEnabled = p.attentionPopEnabled = p.attentionVoiceEnabled = false;
    return p;
}

// The phrases are shared by all four notices; literal contexts let lupdate find them.
QString featurePhrases(const SnoozeFeatures& features)
{
    // The list after the sentence's first part, its items joined as the language joins lists.
    QStringList items;
    if (features.distance)
        items << QCoreApplication::translate("shell::SnoozeNotice", "distance reminder");
    if (features.posture)
        items << QCoreApplication::translate("shell::SnoozeNotice", "posture reminder");
    if (features.attention)
        items << QCoreApplication::translate("shell::SnoozeNotice", "attention reminder");
    if (items.isEmpty())
        return QString();
    return QCoreApplication::translate("shell::SnoozeNotice", ", ", "before the list") +
           items.join(QCoreApplication::translate("shell::SnoozeNotice", ", ", "between list items"));
}

settings::Key hintKey(SnoozeCause cause)
{
    return cause == SnoozeCause::Power ? settings::Key::CanPowerUnPluginHintShow
                                       : settings::Key::CanExMonitorConnectHintShow;
}

bool& hintFlag(SnoozeCause cause)
{
    settings::SettingsModel& model = settings::settingsModel();
    return cause == SnoozeCause::Power ? model.canPowerUnPluginHintShow : model.canExMonitorConnectHintShow;
}

} // namespace

SnoozeFeatures SnoozeFeatures::of(const settings::ModeProfile& profile)
{
    return {profile.distanceCalculateEnabled, profile.postureCalculateEnabled,
            profile.attentionCalculateEnabled};
}

QString snoozeNoticeText(SnoozeNoticeKind kind, const SnoozeFeatures& features)
{
    switch (kind) {
    case SnoozeNoticeKind::Battery:
        return QCoreApplication::translate("PowerRemindWgt",
                                           "No external power supply is connected. In order to save power") +
               featurePhrases(features) +
               QCoreApplication::translate("PowerRemindWgt", " will be temporarily disabled.");
    case SnoozeNoticeKind::PowerBack:
        return QCoreApplication::translate("PowerPluginRemindWgt", "External power is connected") +
               featurePhrases(features) + QCoreApplication::translate("PowerPluginRemindWgt", " reopened.");
    case SnoozeNoticeKind::MonitorAttached:
        return QStringLiteral(
            "当前连接了外接显示器，看向外接显示器时，距离、坐姿和注意力提醒功能会出现异常，将暂时关闭。");
    case SnoozeNoticeKind::MonitorRemoved:
        return QCoreApplication::translate("ExScreenRemoveRemindWgt", "External monitor is removed") +
               featurePhrases(features) +
               QCoreApplication::translate("ExScreenRemoveRemindWgt", " reopened.");
    }
    return {};
}

void stopSnoozeNotices(SnoozeCause cause)
{
    hintFlag(cause) = false;
    settings::SettingsStore().write(hintKey(cause), false);
}

SnoozeWatcher::SnoozeWatcher(SnoozeCause cause, SnoozeNoticeFactory& notices, QObject* parent)
    : QObject(parent), m_cause(cause), m_notices(notices)
{
}

SnoozeWatcher::~SnoozeWatcher()
{
    delete m_snoozeNotice.data();
    delete m_backNotice.data();
}

bool SnoozeWatcher::settingOn() const
{
    const settings::SettingsModel& model = settings::settingsModel();
    return m_cause == SnoozeCause::Power ? model.snoozeUnplugin : model.snoozeExMonitor;
}

bool SnoozeWatcher::hintOn() const
{
    return hintFlag(m_cause);
}

bool& SnoozeWatcher::ownFlag() const
{
    return m_cause == SnoozeCause::Power ? appState().powerSnoozeActive : appState().monitorSnoozeActive;
}

bool SnoozeWatcher::otherFlag() const
{
    return m_cause == SnoozeCause::Power ? appState().monitorSnoozeActive : appState().powerSnoozeActive;
}

void SnoozeWatcher::enterSnooze()
{
    settings::SettingsModel& model = settings::settingsModel();
    if (!settingOn()) {
        ownFlag() = false;
        // A snooze of this cause that the user no longer wants ends properly, features back.
        if (model.snoozeActive && !otherFlag())
            leaveSnooze();
        return;
    }
    const SnoozeFeatures wasOn = SnoozeFeatures::of(model.active);
    if (!wasOn.any())
        return;

    ownFlag() = true;
    model.snoozeActive = true;
    model.adultSnoozeProfile = snoozeProfileOf(model.adultProfile);
    model.childSnoozeProfile = snoozeProfileOf(model.childProfile);
    settings::AppSettings(model).applyMode();

    // The settings page unchecks its switches; in a snooze it stores nothing.
    if (wasOn.distance)
        emit sigEnableDistance(false);
    if (wasOn.posture)
        emit sigEnablePosture(false);
    if (wasOn.attention)
        emit sigEnableAttention(false);
    emit sigSwitchStatusChanged();

    if (hintOn())
        replaceNotice(m_snoozeNotice,
                      m_cause == SnoozeCause::Power ? SnoozeNoticeKind::Battery
                                                    : SnoozeNoticeKind::MonitorAttached,
                      wasOn);
}

void SnoozeWatcher::leaveSnooze()
{
    settings::SettingsModel& model = settings::settingsModel();
    // The whole snooze ends, whichever cause began it, so neither flag outlives it.
    appState().powerSnoozeActive = false;
    appState().monitorSnoozeActive = false;
    model.snoozeActive = false;
    settings::AppSettings(model).applyMode();
    emitRestoreStatus();
    emit sigSwitchStatusChanged();
}

void SnoozeWatcher::remindFeaturesBack()
{
    const SnoozeFeatures nowOn = SnoozeFeatures::of(settings::settingsModel().active);
    if (nowOn.any() && hintOn())
        replaceNotice(m_backNotice,
                      m_cause == SnoozeCause::Power ? SnoozeNoticeKind::PowerBack
                                                    : SnoozeNoticeKind::MonitorRemoved,
                      nowOn);
}

void SnoozeWatcher::onSigStillOpenSmartCare()
{
    leaveSnooze();
}

void SnoozeWatcher::replaceNotice(QPointer<QObject>& slot, SnoozeNoticeKind kind,
                                  const SnoozeFeatures& features)
{
    // Later: the old notice may be the one whose button brought us here.
    if (slot)
        slot->deleteLater();
    slot = m_notices.showNotice(kind, features, [this] { onSigStillOpenSmartCare(); });
}

} // namespace shell
