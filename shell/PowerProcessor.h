#pragma once

#include "PowerSource.h"
#include "SnoozeWatcher.h"

namespace shell {

// The battery snooze: while the machine runs on battery and the user allows it
// (snoozeUnplugin), distance, posture and attention watching rest; on mains they return.
class PowerProcessor : public SnoozeWatcher {
    Q_OBJECT
public:
    // Line status as the power check sees it; 255 until the first reading.
    enum LineStatus { kOnBattery = 0, kOnMains = 1, kUnknown = 255 };

    // Checks the power again whenever the source reports a change.
    PowerProcessor(platform::PowerSource& source, SnoozeNoticeFactory& notices, QObject* parent = nullptr);

signals:
    void sigRestorePowerPluginStatus();

public slots:
    // Call once after creating; runs by itself on every change of the power source.
    void checkPower();
    // The battery snooze check box changed.
    void onSigSnoozePluginChanged();

protected:
    void emitRestoreStatus() override { emit sigRestorePowerPluginStatus(); }

private:
    int lineStatus() const;

    platform::PowerSource& m_source;
    int m_lastLineStatus = kUnknown;
};

} // namespace shell
