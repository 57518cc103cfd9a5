/*
 * Builds a system tray icon with a menu, and keeps the menu's check marks and the tooltip in step
 * with the feature switches and the reminder pause. Clicks go out to FeatureSwitches or
 * ReminderEngine, and their change signals come back into refresh(), which reads the state afresh.
 * The only state kept here is whether the camera failed. The open and quit actions are created but
 * not connected here; accessors hand them out.
 */
#include "TavrinLumoTray.h"

#include "FeatureSwitches.h"
#include "ReminderEngine.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

namespace shell {

namespace {

// Each value, cast to int, indexes both name tables and m_featureActions, so the enum values must
// run from 0 to 3 in the tables' order.
constexpr Feature kFeatures[] = {Feature::Rest, Feature::Distance, Feature::Posture, Feature::Attention};

// Per feature: the menu item, and the short name a list of switched-on reminders uses.
constexpr const char* kItemNames[] = {QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "Break reminder"),
                                      QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "Distance reminder"),
                                      QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "Posture reminder"),
                                      QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "Attention reminder")};
constexpr const char* kShortNames[] = {QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "break"),
                                       QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "distance"),
                                       QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "posture"),
                                       QT_TRANSLATE_NOOP("shell::TavrinLumoTray", "attention")};

QString featureName(Feature feature)
{
    // The tables hold only marked source text; the translation is looked up at each call.
    return TavrinLumoTray::tr(kItemNames[static_cast<int>(feature)]);
}

QString shortName(Feature feature)
{
    return TavrinLumoTray::tr(kShortNames[static_cast<int>(feature)]);
}

} // namespace

TavrinLumoTray::TavrinLumoTray(FeatureSwitches& switches, monitor::ReminderEngine& reminders, QWidget* window)
    : QObject(window), m_switches(switches), m_reminders(reminders)
{
    // The window owns the menu, because setContextMenu() does not take ownership.
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->setStyleSheet(QStringLiteral("QMenu{font-size:14px;}"));
    m_showAction = m_menu->addAction(tr("Open Tavrin Lumo"));
    m_menu->addSeparator();
    m_pauseAction = m_menu->addAction(tr("Pause reminders for 1 hour"));
    m_pauseAction->setCheckable(true);
    // Uses triggered, not toggled: setChecked() in refresh() emits only toggled, so updating the
    // mark never starts or ends a pause.
    connect(m_pauseAction, &QAction::triggered, this, [this](bool pause) {
        if (pause)
            m_reminders.pauseReminders(kPauseMs);
        else
            m_reminders.resumeReminders();
    });
    for (Feature feature : kFeatures) {
        QAction* action = m_menu->addAction(featureName(feature));
        action->setCheckable(true);
        // Through the switches, so the camera question, the store and the settings page follow.
        connect(action, &QAction::triggered, this, [this, feature](bool on) {
            m_switches.setFeature(feature, on);
            // The click has already flipped the mark; this puts it back if the switch did not take
            // the new value.
            refresh();
        });
        m_featureActions[static_cast<int>(feature)] = action;
    }
    m_menu->addSeparator();
    m_exitAction = m_menu->addAction(tr("Quit"));

    // A tray icon starts hidden, and nothing in this constructor shows it.
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/TavrinLumo/Resources/Img/appIcon.png")), this);
    m_icon->setContextMenu(m_menu);
    connect(&m_switches, &FeatureSwitches::sigChanged, this, &TavrinLumoTray::refresh);
    connect(&m_reminders, &monitor::ReminderEngine::sigPauseChanged, this, &TavrinLumoTray::refresh);
    // The menu may have been left open for a while.
    connect(m_menu, &QMenu::aboutToShow, this, &TavrinLumoTray::refresh);
    // Must come last, since refresh() dereferences the icon, the pause action and all four feature
    // actions.
    refresh();
}

TavrinLumoTray::~TavrinLumoTray() = default;

QString TavrinLumoTray::toolTipText() const
{
    const QString program = QStringLiteral("Tavrin Lumo");
    // The first case that applies wins: a pause hides a camera failure, and a failure hides the
    // list of reminders.
    if (m_reminders.remindersPaused()) {
        // Whole minutes, rounded up: "1 minute left" until the very end.
        const qint64 minutes = (m_reminders.pausedMsLeft() + 59999) / 60000;
        // With 60001 ms left, 120000 / 60000 gives 2; with 60000 ms it gives 1.
        return tr("%1: reminders paused, %2 min left").arg(program).arg(minutes);
    }
    if (m_cameraFailed && m_switches.cameraNeeded())
        return tr("%1: the camera cannot be opened, so distance, posture and attention reminders are "
                  "unavailable")
            .arg(program);
    QStringList on;
    for (Feature feature : kFeatures)
        if (m_switches.isOn(feature))
            on << shortName(feature);
    if (on.isEmpty())
        return tr("%1: all reminders are off").arg(program);
    // "break, distance and posture"; the Chinese joins every item alike.
    QString list = on.takeLast();
    // For break, distance and posture, list holds "posture" and on keeps the other two; a single
    // item skips the joining.
    if (!on.isEmpty())
        list = on.join(tr(", ", "list separator")) + tr(" and ", "before the last item") + list;
    return tr("%1: %2 reminders on").arg(program, list);
}

void TavrinLumoTray::setCameraFailed(bool failed)
{
    m_cameraFailed = failed;
    refresh();
}

void TavrinLumoTray::refresh()
{
    const bool paused = m_reminders.remindersPaused();
    // An enabled item while paused lets the user end the pause even after the last camera reminder
    // is switched off.
    m_pauseAction->setChecked(paused);
    // Rest reminders are not camera reminders: the pause leaves them alone.
    m_pauseAction->setEnabled(paused || m_switches.cameraNeeded());
    for (Feature feature : kFeatures)
        featureAction(feature)->setChecked(m_switches.isOn(feature));
    m_icon->setToolTip(toolTipText());
}

} // namespace shell
