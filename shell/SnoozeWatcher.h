#pragma once

#include "ModeProfile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace shell {

// The camera features a snooze switches off: which were on, or are on again.
struct SnoozeFeatures {
    bool distance = false;
    bool posture = false;
    bool attention = false;

    bool any() const { return distance || posture || attention; }
    static SnoozeFeatures of(const settings::ModeProfile& profile);
};

// The two conditions that snooze the camera features.
enum class SnoozeCause { Power, Monitor };

enum class SnoozeNoticeKind {
    Battery,         // PowerRemindWgt: running on battery, features off
    PowerBack,       // PowerPluginRemindWgt: on mains again, features back
    MonitorAttached, // ExScreenRemindWgt: external monitor, features off
    MonitorRemoved,  // ExScreenRemoveRemindWgt: monitor gone, features back
};

// The message of a notice naming the features.
QString snoozeNoticeText(SnoozeNoticeKind kind, const SnoozeFeatures& features);

// Builds and shows the notices: the program's windows, or a recording fake in tests.
class SnoozeNoticeFactory {
public:
    virtual ~SnoozeNoticeFactory() = default;
    // A new notice, shown, owned by the caller. keepOn runs when the user presses "Keep them on"
    // (battery and monitor-attached notices).
    virtual QObject* showNotice(SnoozeNoticeKind kind, const SnoozeFeatures& features,
                                std::function<void()> keepOn) = 0;
};

// "Don't remind me again" on a notice: no more notices of that cause, in the model and in the store.
void stopSnoozeNotices(SnoozeCause cause);

// What the battery and the external-monitor watcher share: entering and leaving a snooze
// (flags in shell::appState() and settings::settingsModel(), snooze profiles, applyMode) and
// the notices they show. GUI thread only.
class SnoozeWatcher : public QObject {
    Q_OBJECT
public:
    ~SnoozeWatcher() override;

signals:
    void sigEnableDistance(bool enable);
    void sigEnablePosture(bool enable);
    void sigEnableAttention(bool enable);
    void sigSwitchStatusChanged();

public slots:
    // "Keep them on" on this cause's notice: the features come back, the snooze ends.
    void onSigStillOpenSmartCare();

protected:
    SnoozeWatcher(SnoozeCause cause, SnoozeNoticeFactory& notices, QObject* parent);

    // Switches the camera features off for this cause when its setting allows and one is on,
    // and tells the user unless they declined such notices.
    void enterSnooze();
    // Ends the whole snooze, whichever cause started it: the stored profile is active again.
    void leaveSnooze();
    // After leaving: names the features on again, unless none is or the user declined.
    void remindFeaturesBack();

    bool settingOn() const;
    bool hintOn() const;

    // sigRestorePowerPluginStatus or sigRestoreNoExMonitorStatus.
    virtual void emitRestoreStatus() = 0;

private:
    bool& ownFlag() const;
    bool otherFlag() const;
    void replaceNotice(QPointer<QObject>& slot, SnoozeNoticeKind kind, const SnoozeFeatures& features);

    SnoozeCause m_cause;
    SnoozeNoticeFactory& m_notices;
    QPointer<QObject> m_snoozeNotice; // battery or monitor-attached
    QPointer<QObject> m_backNotice;   // power-back or monitor-removed
};

} // namespace shell
