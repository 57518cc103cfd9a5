/*
 * Switches the camera features off while a cause (battery power or an external monitor) lasts, and
 * back on afterwards, with a notice for each if the user wants them. enterSnooze() puts copies of
 * the profiles with the features off into the shared settings model and applies them;
 * leaveSnooze() drops the snooze and applies the mode again, so the stored profiles are never
 * edited. The two causes share one snooze in the model, while appState() has a flag for each.
 * remindFeaturesBack() reads the active profile, so it belongs after leaveSnooze().
 */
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
    // Works on a copy, so the user's own choices are still there when the snooze ends.
    settings::ModeProfile p = stored;
    p.distanceCalculateEnabled = p.distancePopEnabled = p.distanceVoiceEnabled = false;
    p.postureCalculateEnabled = p.posturePopEnabled = p.postureVoiceEnabled = false;
    p.attentionCalculateEnabled = p.attentionPopEnabled = p.attentionVoiceEnabled = false;
    return p;
}

// The reminders a notice names, as one phrase of the language ("distance and posture reminders",
// "距离提醒、坐姿提醒"); literal contexts let lupdate find the texts.
QString featureList(const SnoozeFeatures& features, int* count)
{
    QStringList items;
    if (features.distance)
        items << QCoreApplication::translate("shell::SnoozeNotice", "distance",
                                             "list item: the distance reminder");
    if (features.posture)
        items << QCoreApplication::translate("shell::SnoozeNotice", "posture",
                                             "list item: the posture reminder");
    if (features.attention)
        items << QCoreApplication::translate("shell::SnoozeNotice", "attention",
                                             "list item: the attention reminder");
    *count = items.size();
    // With no feature the phrase is empty and the count 0, so callers check any() before asking
    // for a text that uses the list.
    switch (items.size()) {
    case 1:
        return QCoreApplication::translate("shell::SnoozeNotice", "the %1 reminder").arg(items[0]);
    case 2:
        return QCoreApplication::translate("shell::SnoozeNotice", "%1 and %2 reminders")
            .arg(items[0], items[1]);
    case 3:
        return QCoreApplication::translate("shell::SnoozeNotice", "%1, %2 and %3 reminders")
            .arg(items[0], items[1], items[2]);
    default:
        return QString();
    }
}

settings::Key hintKey(SnoozeCause cause)
{
    return cause == SnoozeCause::Power ? settings::Key::CanPowerUnPluginHintShow
                                       : settings::Key::CanExMonitorConnectHintShow;
}

// A reference into the shared model, so stopSnoozeNotices() can write through it. It must pick the
// same cause as hintKey(), or model and store would disagree.
bool& hintFlag(SnoozeCause cause)
{
    settings::SettingsModel& model = settings::settingsModel();
    return cause == SnoozeCause::Power ? model.canPowerUnPluginHintShow : model.canExMonitorConnectHintShow;
}

} // namespace

// Only the calculate switches count; a pop-up or voice switch alone doesn't make a feature on.
SnoozeFeatures SnoozeFeatures::of(const settings::ModeProfile& profile)
{
    return {profile.distanceCalculateEnabled, profile.postureCalculateEnabled,
            profile.attentionCalculateEnabled};
}

// Posture alone with PowerBack gives "the posture reminder is back on"; distance and attention
// give "distance and attention reminders are back on". The MonitorAttached text names all three
// and ignores `features`.
QString snoozeNoticeText(SnoozeNoticeKind kind, const SnoozeFeatures& features)
{
    int count = 0;
    const QString list = featureList(features, &count);
    // English says "is" of one reminder and "are" of several; each language words both.
    const bool one = count == 1;
    switch (kind) {
    case SnoozeNoticeKind::Battery:
        return QCoreApplication::translate(
                   "PowerRemindWgt", "The power adapter is unplugged. To save power, %1 will be off for now.")
            .arg(list);
    case SnoozeNoticeKind::PowerBack:
        return (one ? QCoreApplication::translate("PowerPluginRemindWgt",
                                                  "The power adapter is plugged in again, so %1 is back on.")
                    : QCoreApplication::translate(
                          "PowerPluginRemindWgt",
                          "The power adapter is plugged in again, so %1 are back on."))
            .arg(list);
    case SnoozeNoticeKind::MonitorAttached:
        return QCoreApplication::translate(
            "ExScreenRemindWgt",
            "An external monitor is connected. Distance, posture and attention reminders "
            "can't work properly while you look at it, so they will be off for now.");
    case SnoozeNoticeKind::MonitorRemoved:
        return (one ? QCoreApplication::translate("ExScreenRemoveRemindWgt",
                                                  "The external monitor is disconnected, so %1 is back on.")
                    : QCoreApplication::translate("ExScreenRemoveRemindWgt",
                                                  "The external monitor is disconnected, so %1 are back on."))
            .arg(list);
    }
    return {};
}

void stopSnoozeNotices(SnoozeCause cause)
{
    // The model flag silences this run at once, and the stored key keeps the choice.
    hintFlag(cause) = false;
    settings::SettingsStore().write(hintKey(cause), false);
}

SnoozeWatcher::SnoozeWatcher(SnoozeCause cause, SnoozeNoticeFactory& notices, QObject* parent)
    : QObject(parent), m_cause(cause), m_notices(notices)
{
}

SnoozeWatcher::~SnoozeWatcher()
{
    // The callback given to each notice captures this watcher, so the current notices must not
    // outlive it. A notice already destroyed has left its QPointer null, and deleting null does
    // nothing.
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

// Const although it returns a writable reference, because the flag lives in appState() and not in
// the watcher.
bool& SnoozeWatcher::ownFlag() const
{
    return m_cause == SnoozeCause::Power ? appState().powerSnoozeActive : appState().monitorSnoozeActive;
}

bool SnoozeWatcher::otherFlag() const
{
    return m_cause == SnoozeCause::Power ? appState().monitorSnoozeActive : appState().powerSnoozeActive;
}

// Does nothing when no feature is on, so calling it again during a snooze sends no second round of
// signals or notices.
void SnoozeWatcher::enterSnooze()
{
    settings::SettingsModel& model = settings::settingsModel();
    // With the setting off, an active snooze is ended only if the other cause doesn't hold it;
    // otherwise just this cause's flag is cleared.
    if (!settingOn()) {
        ownFlag() = false;
        // A snooze of this cause that the user no longer wants ends properly, features back.
        if (model.snoozeActive && !otherFlag())
            leaveSnooze();
        return;
    }
    // Taken before applyMode(), since the signals and the notice below need what was on until now.
    // With distance and posture on, two signals go out and the notice names those two.
    const SnoozeFeatures wasOn = SnoozeFeatures::of(model.active);
    // Also the way out when the other cause has already switched everything off; this cause's flag
    // is then not set.
    if (!wasOn.any())
        return;

    ownFlag() = true;
    model.snoozeActive = true;
    // Copied anew at each start, so changes made to the profiles since the last snooze are carried
    // over.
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
    // Sent after applyMode(), so receivers that read the model find the new state.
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
    // Cleared before applyMode(), which would otherwise still find a snooze in force.
    model.snoozeActive = false;
    settings::AppSettings(model).applyMode();
    emitRestoreStatus();
    emit sigSwitchStatusChanged();
}

void SnoozeWatcher::remindFeaturesBack()
{
    // During a snooze nothing is on here, so no notice appears. It uses the same hint flag as the
    // first notice, so "Don't remind me again" silences this one too.
    const SnoozeFeatures nowOn = SnoozeFeatures::of(settings::settingsModel().active);
    if (nowOn.any() && hintOn())
        replaceNotice(m_backNotice,
                      m_cause == SnoozeCause::Power ? SnoozeNoticeKind::PowerBack
                                                    : SnoozeNoticeKind::MonitorRemoved,
                      nowOn);
}

void SnoozeWatcher::onSigStillOpenSmartCare()
{
    // Ends the snooze for both causes, not only for the one whose notice was answered.
    leaveSnooze();
}

void SnoozeWatcher::replaceNotice(QPointer<QObject>& slot, SnoozeNoticeKind kind,
                                  const SnoozeFeatures& features)
{
    // Later: the old notice may be the one whose button brought us here.
    if (slot)
        slot->deleteLater();
    // The slot now follows the new notice. The old one is deleted once control is back in the
    // event loop, so for a moment both can exist.
    slot = m_notices.showNotice(kind, features, [this] { onSigStillOpenSmartCare(); });
}

} // namespace shell
