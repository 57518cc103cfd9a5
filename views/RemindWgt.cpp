/*
 * Builds the distance, posture and attention reminders on one shared pop-up and connects each to
 * its own "allowed today" flag in the settings model. A showing checks that flag, lets the
 * subclass refresh its text, then pops up the window. The silence button clears the same flag and
 * stores the kind with today's date. The subclasses differ in kind, frame picture and text, and
 * the distance reminder alone rebuilds its text each time.
 */
#include "RemindWgt.h"

#include "Palette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace views {

// Wide enough for each message on one line of Chinese.
const QSize RemindWgt::kSize(400, 200);

// The first message comes in as an argument because a virtual call from this constructor would not
// reach the subclass's updateMessage().
RemindWgt::RemindWgt(monitor::ReminderKind kind, const QString& framePicture, const QString& message,
                     settings::SettingsModel& model, monitor::Clock& clock, QWidget* parent)
    : PopupWindow(kSize, framePicture, kHideMs, Qt::Tool, clock, parent), m_kind(kind), m_model(model),
      m_message(new QLabel(message, inner())),
      m_btnUser(makeButton(QStringLiteral("btnUser"), tr("No more reminders today"), inner())),
      m_btnClose(makeButton(QStringLiteral("btnClose"), tr("Got it"), inner()))
{
    m_message->setObjectName(QStringLiteral("labelMessage"));
    m_message->setTextFormat(Qt::RichText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_btnUser);
    buttons->addWidget(m_btnClose);

    auto* layout = new QVBoxLayout(inner());
    layout->setContentsMargins(30, 24, 34, 30);
    layout->addWidget(makeTitleLabel(inner()));
    // The stretch factor of 1 gives the message the spare height, which keeps the buttons at the
    // bottom.
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);

    connect(m_btnUser, &QPushButton::clicked, this, &RemindWgt::onBtnUserClicked);
    connect(m_btnClose, &QPushButton::clicked, this, &RemindWgt::onBtnCloseClicked);
    move(primaryScreenBottomRight(size()));
}

// Returns a reference into the model, so showRemind() reads the flag and onBtnUserClicked() clears
// it through the same mapping. A new kind needs its own case here, or it would share the attention
// flag.
bool& RemindWgt::allowedToday() const
{
    switch (m_kind) {
    case monitor::ReminderKind::Distance:
        return m_model.distancePopAllowedToday;
    case monitor::ReminderKind::Posture:
        return m_model.posturePopAllowedToday;
    case monitor::ReminderKind::Attention:
    case monitor::ReminderKind::Rest: // the rest pop-up is a window of its own
        break;
    }
    return m_model.attentionPopAllowedToday;
}

void RemindWgt::showRemind()
{
    if (!allowedToday()) {
        return;
    }
    // The text must be current before the window appears, so this comes before popUp().
    updateMessage();
    popUp();
}

void RemindWgt::onBtnCloseClicked()
{
    popDown();
}

void RemindWgt::onBtnUserClicked()
{
    // The flag silences this kind in the running program; the stored entry carries the kind's name
    // and the clock's date. The names here must stay in step with the cases in allowedToday().
    allowedToday() = false;
    storeSilentToday(m_kind == monitor::ReminderKind::Distance  ? QStringLiteral("distance")
                     : m_kind == monitor::ReminderKind::Posture ? QStringLiteral("posture")
                                                                : QStringLiteral("attention"),
                     clock().today());
    popDown();
}

namespace {

// The point in the brand colour, then the rest in body text, joined as the language joins them.
QString twoToneMessage(const QString& point, const QString& rest)
{
    // The two-argument arg() fills both places in one pass, so a percent sign inside the first
    // text is not taken for a place marker.
    return QCoreApplication::translate("views::RemindWgt", "%1 %2", "reminder: its point, then the rest")
        .arg(palette::reminderRun(point, palette::Colour::Brand),
             palette::reminderRun(rest, palette::Colour::Text));
}

} // namespace

// messageFor() is static, so it can be called here before the base class exists.
DistanceRemindWgt::DistanceRemindWgt(settings::SettingsModel& model, monitor::Clock& clock, QWidget* parent)
    : RemindWgt(monitor::ReminderKind::Distance, imagePath(QStringLiteral("distanceRemindFrame")),
                messageFor(model.active.distanceThreshold), model, clock, parent)
{
}

QString DistanceRemindWgt::messageFor(int limitCm)
{
    return twoToneMessage(tr("Stay more than %1 cm from the screen").arg(limitCm),
                          tr("to protect your eyes."));
}

void DistanceRemindWgt::updateMessage()
{
    // The limit the judgement used, which the user may have changed since the last reminder.
    message()->setText(messageFor(model().active.distanceThreshold));
}

PostureRemindWgt::PostureRemindWgt(settings::SettingsModel& model, monitor::Clock& clock, QWidget* parent)
    : RemindWgt(monitor::ReminderKind::Posture, imagePath(QStringLiteral("postureRemindFrame")),
                twoToneMessage(tr("Sit up straight"), tr("to keep your spine healthy.")), model, clock,
                parent)
{
}

AttentionRemindWgt::AttentionRemindWgt(settings::SettingsModel& model, monitor::Clock& clock, QWidget* parent)
    : RemindWgt(monitor::ReminderKind::Attention, imagePath(QStringLiteral("attentionRemindFrame")),
                twoToneMessage(tr("Stay focused"), tr("to work and study better.")), model, clock, parent)
{
}

} // namespace views
