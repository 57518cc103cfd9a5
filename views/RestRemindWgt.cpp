/*
 * Shows the rest reminder in one of two modes, chosen at each showing from the lock setting. In
 * lock mode a one-second ticker counts down and finally locks the session; otherwise the inherited
 * hide timer runs. showFor() starts one timer and stops the other, and the user button takes its
 * meaning from whether the lock ticker is active. Closing the window leaves that ticker running.
 */
#include "RestRemindWgt.h"

#include "Palette.h"
#include "SessionLock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace views {

namespace {

// The colour goes into the sheet before palette::styled() sees it, so callers pass a palette name
// with its @ sign.
QLabel* makeSecondLabel(const QString& objectName, const QRect& geometry, const char* colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        palette::styled(QStringLiteral("font-size:60px;font-family:@numberBoldFont;font-weight:500;"
                                       "color:%1;line-height:72px;")
                            .arg(QLatin1String(colour))));
    return label;
}

} // namespace

const QSize RestRemindWgt::kSize(442, 318);

// The countdown box has to be initialised before the two number labels, which take it as parent;
// the member order in the class decides this. The user button starts without text because
// showFor() sets it for the mode. Both buttons start without a parent and get one when they join
// the button row's layout.
RestRemindWgt::RestRemindWgt(platform::SessionLock& sessionLock, settings::SettingsModel& model,
                             monitor::Clock& clock, QWidget* parent)
    : PopupWindow(kSize, imagePath(QStringLiteral("restRemindFrame")), kHideMs, Qt::Tool, clock, parent),
      m_sessionLock(sessionLock), m_model(model), m_lockTimer(clock.createTimer(kLockTickMs, this)),
      m_countdownBox(new QWidget(inner())),
      m_labelSecondShadow(makeSecondLabel(QStringLiteral("labelSecondShadow"), {12, -5, 81, 72}, "@textDark",
                                          m_countdownBox)),
      m_labelSecond(
          makeSecondLabel(QStringLiteral("labelSecond"), {7, -7, 81, 72}, "@countdownShade", m_countdownBox)),
      m_message(new QLabel(inner())), m_btnUser(makeButton(QStringLiteral("btnUser"), QString(), nullptr)),
      m_btnClose(makeButton(QStringLiteral("btnClose"), tr("Got it"), nullptr))
{
    auto* picture = new QLabel(inner());
    picture->setObjectName(QStringLiteral("label_2"));
    picture->setGeometry(34, 35, 233, 121);
    picture->setPixmap(QPixmap(imagePath(QStringLiteral("timeClock"))));
    picture->setScaledContents(true);

    m_countdownBox->setObjectName(QStringLiteral("widget"));
    m_countdownBox->setGeometry(285, 59, 118, 101);
    auto* lockNote = new QLabel(tr("until screen lock"), m_countdownBox);
    lockNote->setObjectName(QStringLiteral("labelLock"));
    lockNote->setGeometry(10, 72, 98, 22); // one line of 14 px text, centred on y = 83
    lockNote->setAlignment(Qt::AlignCenter);
    lockNote->setWordWrap(true);
    lockNote->setStyleSheet(
        palette::styled(QStringLiteral("font-size:14px;font-family:@bodyFont;color:@textDark;")));
    // Applies the style sheet's font now; otherwise the width below would be measured with the
    // default font.
    lockNote->ensurePolished();
    if (lockNote->fontMetrics().horizontalAdvance(lockNote->text()) > lockNote->width()) {
        // A longer note takes the box's full width, and a second line above the message if need be.
        m_countdownBox->resize(m_countdownBox->width(), 120);
        lockNote->setGeometry(0, 75, m_countdownBox->width(), 40);
        lockNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    m_message->setObjectName(QStringLiteral("label"));
    m_message->setGeometry(26, 184, 391, 59);
    m_message->setTextFormat(Qt::RichText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(palette::styled(
        QStringLiteral("font-size:18px;font-family:@bodyFont;color:@text;padding-left:10px;")));

    auto* buttonRow = new QWidget(inner());
    buttonRow->setGeometry(23, 240, 371, 42);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_btnUser);
    buttons->addWidget(m_btnClose);

    connect(m_lockTimer, &monitor::Ticker::timeout, this, &RestRemindWgt::onLockTimeout);
    connect(m_btnUser, &QPushButton::clicked, this, &RestRemindWgt::onBtnUserClicked);
    connect(m_btnClose, &QPushButton::clicked, this, &RestRemindWgt::onBtnCloseClicked);
    move(primaryScreenBottomRight(size()));
}

// Whole hours are rounded down: 45 gives "45 minutes", 90 gives "1 hour" and 150 gives "2 hours",
// in the warning colour since it is at least 120. The flag restPopAllowedToday is not checked
// here, so that decision lies with the caller.
void RestRemindWgt::showFor(int minutes)
{
    const int hours = minutes / 60;
    const QString spent = minutes < 60 ? (minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes))
                          : hours == 1 ? tr("1 hour")
                                       : tr("%1 hours").arg(hours);
    // Far past the interval the time shows in red.
    const palette::Colour highlight = minutes >= 120 ? palette::Colour::Warning : palette::Colour::Brand;
    m_message->setText(
        tr("%1 %2 %3", "rest reminder: the use, its time, the advice")
            .arg(palette::reminderRun(tr("You have been using the computer"), palette::Colour::Text),
                 palette::reminderRun(tr("for more than %1.").arg(spent), highlight),
                 palette::reminderRun(tr("Time for a break."), palette::Colour::Text)));

    // The setting may have changed since the last showing, so each branch also stops the other
    // mode's timer. A new showing in lock mode starts again from 60, even if an earlier countdown
    // was still running behind a closed window.
    if (m_model.active.restLockEnabled) {
        m_countdownBox->show();
        m_btnUser->setText(tr("Don't lock"));
        setCountdown(kCountdownStart);
        hideTimer()->stop();
        m_lockTimer->start();
    } else {
        m_countdownBox->hide();
        m_btnUser->setText(tr("No more reminders today"));
        m_lockTimer->stop();
        hideTimer()->start();
    }
    show();
}

// Number and shadow must change together, or the shadow would show a different figure.
void RestRemindWgt::setCountdown(int seconds)
{
    m_countdown = seconds;
    m_labelSecond->setText(QString::number(seconds));
    m_labelSecondShadow->setText(QString::number(seconds));
}

void RestRemindWgt::onLockTimeout()
{
    // The first tick shows 59 and the sixtieth reaches 0, about a minute after the start.
    setCountdown(m_countdown - 1);
    if (m_countdown > 0) {
        return;
    }
    // Stop before locking: another tick would take the count to -1, pass the check above and lock
    // again.
    m_lockTimer->stop();
    hide();
    m_sessionLock.lockWorkStation(); // a refused lock has nobody to tell
}

void RestRemindWgt::onBtnUserClicked()
{
    // An inactive ticker means the button reads "No more reminders today", so the choice is stored
    // for the day. During a countdown it only cancels the lock, and later rest reminders stay
    // allowed.
    if (!m_lockTimer->isActive()) {
        m_model.restPopAllowedToday = false;
        storeSilentToday(QStringLiteral("rest"), clock().today());
    } else {
        m_lockTimer->stop();
    }
    popDown();
}

void RestRemindWgt::onBtnCloseClicked()
{
    popDown();
}

} // namespace views
