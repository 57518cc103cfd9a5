#pragma once

#include "SettingsPanel.h"

namespace shell {

// The system settings panel of the settings page: start at login, sleep on battery, sleep with
// an external monitor, stepping aside when another program uses the camera, and the interface
// language. Each control stores its setting at once.
class SystemSettingsWgt : public SettingsPanel {
    Q_OBJECT
public:
    // Makes the autostart entry match autoStartEnabled, so an entry that starts a moved
    // installation is corrected.
    explicit SystemSettingsWgt(QWidget* parent = nullptr);

    // Writes or removes the autostart entry of the running program.
    static void applyAutoStart(bool enabled);

public slots:
    void onCheckBoxAutoStartToggled(bool on);
    void onCheckBoxSnoozeUnpluginToggled(bool on);
    void onCheckBoxSnoozeExMonitorToggled(bool on);
    void onCheckBoxPauseForCameraToggled(bool on);
    // The stored language choice (LanguageChoice); it applies at the next start.
    void onComboBoxLanguageActivated(int choice);

signals:
    void sigSnoozeUnpluggedStatusChanged();
    void sigSnoozeExMonitorStatusChanged();
    void sigPauseForOtherCameraUseChanged();

private:
    void addLanguageRow();
};

} // namespace shell
