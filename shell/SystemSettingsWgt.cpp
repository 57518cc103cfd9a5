/*
 * Builds a settings panel whose check boxes and language list write each change through to storage
 * at once. The constructor takes the initial ticks from the shared settings model, adds the rows
 * and connects the slots afterwards. A check box slot updates the model in memory first, then the
 * store, and then lets the rest of the program know by a signal or by changing the autostart
 * entry. The language bypasses the model: it is read from and written to the store alone.
 */
#include "SystemSettingsWgt.h"

#include "AppSettings.h"
#include "AutoStart.h"
#include "InterfaceLanguage.h"
#include "Palette.h"
#include "SettingsModel.h"
#include "UsageTracker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace shell {

namespace {

void store(settings::Key key, bool value)
{
    settings::SettingsStore().write(key, value);
}

// The name goes through QLatin1String, so it has to be a Latin-1 literal.
void trackSwitch(const char* name, bool on)
{
    UsageTracker::instance().trackSwitch(QLatin1String(name), on, QStringLiteral("Switch"),
                                         QStringLiteral("Clicked"));
}

} // namespace

SystemSettingsWgt::SystemSettingsWgt(QWidget* parent)
    : SettingsPanel(QStringLiteral("SystemSettingsWgt"), parent)
{
    // This is the object the slots write to, so the panel opens with the values now in memory
    // instead of reading the store again.
    const settings::SettingsModel& model = settings::settingsModel();
    auto* autoStart =
        addCheckBox(QStringLiteral("checkBoxAutoStart"), tr("Start at login"), model.autoStartEnabled);
    auto* unplugin =
        addCheckBox(QStringLiteral("checkBoxSnoozeUnplugin"),
                    tr("Pause distance, posture and attention reminders on battery"), model.snoozeUnplugin);
    auto* exMonitor =
        addCheckBox(QStringLiteral("checkBoxSnoozeExMonitor"),
                    tr("Pause distance, posture and attention reminders with an external monitor"),
                    model.snoozeExMonitor);
    auto* camera =
        addCheckBox(QStringLiteral("checkBoxPauseForOtherCameraUse"),
                    tr("Release the camera when another program needs it"), model.pauseForOtherCameraUse);
    // Connected after addCheckBox has set the ticks, so filling the panel stores and tracks
    // nothing. Later on, toggled also reports changes made by code, not just clicks.
    connect(autoStart, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxAutoStartToggled);
    connect(unplugin, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxSnoozeUnpluginToggled);
    connect(exMonitor, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxSnoozeExMonitorToggled);
    connect(camera, &QCheckBox::toggled, this, &SystemSettingsWgt::onCheckBoxPauseForCameraToggled);
    addLanguageRow();
    // Comes after the last row, so that the language row counts towards the size.
    adjustSize();
    // Runs with the setting off as well; the entry is then removed.
    applyAutoStart(model.autoStartEnabled);
}

void SystemSettingsWgt::addLanguageRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("widgetLanguage"));
    // The settings page's list box, so the panel does not show the one plain system list box.
    row->setStyleSheet(views::palette::styled(QString::fromUtf8(R"(
QLabel { color: @text; font-size: 14px; font-family: @uiFont; }
QLabel#labelLanguageNote { color: @caption; font-size: 12px; }
QComboBox { font-family: @uiFont; }
)") + QString::fromUtf8(kListBoxStyle)));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* label = new QLabel(tr("Language"), row);
    label->setObjectName(QStringLiteral("labelLanguage"));
    line->addWidget(label);
    auto* combo = new QComboBox(row);
    combo->setObjectName(QStringLiteral("comboBoxLanguage"));
    combo->setCursor(Qt::PointingHandCursor);
    // Each language names itself, so a user who cannot read the other one still finds theirs.
    combo->addItem(tr("Follow the desktop"), static_cast<int>(LanguageChoice::FollowDesktop));
    combo->addItem(QString::fromUtf8("中文"), static_cast<int>(LanguageChoice::Chinese));
    combo->addItem(QStringLiteral("English"), static_cast<int>(LanguageChoice::English));
    // Without a stored value readInt gives 0, which is turned into a choice like any stored
    // number.
    const LanguageChoice stored =
        languageChoiceFromStored(settings::SettingsStore().readInt(settings::Key::InterfaceLanguage, 0));
    // Found by the item's data, not by its position, so the entries can be reordered freely.
    combo->setCurrentIndex(combo->findData(static_cast<int>(stored)));
    line->addWidget(combo);
    line->addStretch(1);
    column->addLayout(line);
    auto* note = new QLabel(tr("Applies the next time Tavrin Lumo starts."), row);
    note->setObjectName(QStringLiteral("labelLanguageNote"));
    column->addWidget(note);
    body()->addWidget(row);
    // Activated comes from the user's choice only, so selecting the stored entry above writes
    // nothing. The slot gets the item's data, not its row.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            [this, combo](int index) { onComboBoxLanguageActivated(combo->itemData(index).toInt()); });
}

// The number passes through the same conversion as on reading, so what is stored is a value of
// LanguageChoice.
void SystemSettingsWgt::onComboBoxLanguageActivated(int choice)
{
    settings::SettingsStore().write(settings::Key::InterfaceLanguage,
                                    static_cast<int>(languageChoiceFromStored(choice)));
}

// A failure is only reported on stderr: the setting and the check box stay as the user left them.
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

// The model and the store are written before the signal, so a slot called directly by it already
// finds the new value. The other signalling slots keep this order too.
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
