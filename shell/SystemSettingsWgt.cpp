#include "SystemSettingsWgt.h"

#include "AppSettings.h"
#include "AutoStart.h"
#include "SettingsModel.h"
#include "UsageTracker.h"

#include <QCheckBox>

#include <cstdio>

namespace shell {

namespace {

void store(settings::Key key, bool value)
{
    settings::SettingsStore().write(key, value);
}

void trackSwitch(const char* name, bool on)
{
    UsageTracker::instance().trackSwitch(QLatin1String(name), on, QStringLiteral("Switch"),
                                         QStringLiteral("Clicked"));
}

} // namespace

SystemSettingsWgt::SystemSettingsWgt(QWidget* parent)
    : SettingsPanel(QStringLiteral("SystemSettingsWgt"), parent)
{
    const settings::SettingsModel& model = settings::settingsModel();
    auto* autoStart = addCheckBox(QStringLiteral("checkBoxAutoStart"), QString::fromUtf8("开机启动"),
                                  model.autoStartEnabled);
    auto* unplugin =
        addCheckBox(QStringLiteral("checkBoxSnoozeUnplugin"),
                    QString::fromUtf8("使用电池时暂停距离、坐姿和注意力提醒"), model.snoozeUnplugin);
    auto* exMonitor =
        addCheckBox(QStringLiteral("checkBoxSnoozeExMonitor"),
                    QString::fromUtf8("连接外接显示器时暂停距离、坐姿和注意力提醒"), model.snoozeExMonitor);
    auto* camera =
        addCheckBox(QStringLiteral("checkBoxPauseForOtherCameraUse"),
                    QString::fromUtf8("其他程序使用摄像头时让出摄像头"), model.pauseForOtherCameraUse);
    connect(autoStart, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxAutoStartToggled);
    connect(unplugin, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxSnoozeUnpluginToggled);
    connect(exMonitor, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxSnoozeExMonitorToggled);
    connect(camera, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxPauseForCameraToggled);
    adjustSize();
    applyAutoStart(model.autoStartEnabled);
}

void SystemSettingsWgt::applyAutoStart(bool enabled)
{
    if (!AutoStart::apply(enabled))
        std::fprintf(stderr, "TavrinLumo: cannot %s the autostart entry %s\n", enabled ? "write" : "remove",
                     qPrintable(AutoStart::entryPath()));
}

void SystemSettingsWgt::onCheckBoxAutoStartToggled(bool on)
{
    settings::settingsModel().autoStartEnabled = on;
    store(settings::Key::AutoStartEnabled, on);
    trackSwitch("AutoStart", on);
    applyAutoStart(on);
}

void SystemSettingsWgt::onCheckBoxSnoozeUnpluginToggled(bool on)
{
    settings::settingsModel().snoozeUnplugin = on;
    store(settings::Key::SnoozeUnplugin, on);
    emit sigSnoozeUnpluggedStatusChanged();
    trackSwitch("SnoozeUnplugged", on);
}

void SystemSettingsWgt::onCheckBoxSnoozeExMonitorToggled(bool on)
{
    settings::settingsModel().snoozeExMonitor = on;
    store(settings::Key::SnoozeExMonitor, on);
    emit sigSnoozeExMonitorStatusChanged();
    trackSwitch("SnoozeExternalMonitor", on);
}

void SystemSettingsWgt::onCheckBoxPauseForCameraToggled(bool on)
{
    settings::settingsModel().pauseForOtherCameraUse = on;
    store(settings::Key::PauseForOtherCameraUse, on);
    emit sigPauseForOtherCameraUseChanged();
}

} // namespace shell
