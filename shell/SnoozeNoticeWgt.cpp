/*
 * Builds the card of a snooze notice, places it in the corner of the screen and hides it on a
 * click or when its timer runs out. The constructor fixes the text, the buttons and the size;
 * showNotice() then starts the timer and shows the card. Each way of closing hides the window
 * without deleting it, so the same notice can be shown again.
 */
#include "SnoozeNoticeWgt.h"

#include "AppState.h"
#include "Palette.h"
#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

QPushButton* addButton(QWidget* parent, QLayout* layout, const char* objectName, const QString& text)
{
    QPushButton* button = views::makeButton(QLatin1String(objectName), text, parent);
    layout->addWidget(button);
    return button;
}

} // namespace

SnoozeNoticeWgt::SnoozeNoticeWgt(const QString& text, std::optional<SnoozeCause> cause, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating); // it comes by itself: the keyboard stays where it is
    setWindowOpacity(1.0);
    setFixedSize(kWidth, kHeight);

    QWidget* inner = views::makeFrame(this, views::imagePath(QStringLiteral("remindFrame")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);

    // The layout of the reminder pop-ups: title and cross, the message, buttons at the right.
    QPushButton* close = nullptr;
    // Fills in `close`, so it has to run before the connect below uses that pointer.
    QVBoxLayout* column = views::makeCardColumn(inner, &close);
    m_text = new QLabel(text, inner);
    m_text->setObjectName(QStringLiteral("labelText"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(
        views::palette::styled(QStringLiteral("font-size:15px;font-family:@bodyFont;color:@text;")));
    // The stretch of 1 gives the spare height to the message and keeps the buttons at the bottom.
    column->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Added before any button, so the buttons that follow are pushed to the right in the order
    // they are added.
    buttons->addStretch();
    column->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &SnoozeNoticeWgt::onBtnCloseClicked);
    if (cause) {
        // Without a cause m_cause keeps its default, and no button is made that leads to the slot
        // reading it.
        m_cause = *cause;
        connect(addButton(inner, buttons, "btnStillOpen", tr("Keep them on")), &QPushButton::clicked, this,
                &SnoozeNoticeWgt::onBtnStillOpenClicked);
        connect(addButton(inner, buttons, "btnNoRemind", tr("Don't remind me again")), &QPushButton::clicked,
                this, &SnoozeNoticeWgt::onBtnNoRemindClicked);
    } else {
        connect(addButton(inner, buttons, "btnOk", tr("Got it")), &QPushButton::clicked, this,
                &SnoozeNoticeWgt::onBtnCloseClicked);
    }

    // The English texts take longer to read.
    m_hideTimer.setInterval(appState().uiLanguageChinese ? 6000 : 8000);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &SnoozeNoticeWgt::onHideTimeout);

    // Sized for Chinese; a longer text (English) makes the card taller, with room to breathe.
    ensurePolished();
    // Height of the wrapped text and buttons at the fixed width. A need of 210 makes the card 226
    // high; 195 or less leaves it at 195.
    const int needed = heightForWidth(kWidth);
    if (needed > kHeight)
        setFixedHeight(needed + kGrowthRoomPx);
    // Comes last, because the corner position depends on the final size.
    move(views::primaryScreenBottomRight(size()));
}

QString SnoozeNoticeWgt::text() const
{
    return m_text->text();
}

void SnoozeNoticeWgt::showNotice()
{
    m_hideTimer.start();
    show();
}

void SnoozeNoticeWgt::onHideTimeout()
{
    hide();
    m_hideTimer.stop();
}

void SnoozeNoticeWgt::onBtnCloseClicked()
{
    hide();
    m_hideTimer.stop();
}

void SnoozeNoticeWgt::onBtnStillOpenClicked()
{
    // A directly connected receiver runs before the card hides, so it must not delete the notice
    // on the spot: the next call still uses it.
    emit sigStillOpenSmartCare();
    onBtnCloseClicked();
}

void SnoozeNoticeWgt::onBtnNoRemindClicked()
{
    // Only later notices of this cause stop; the snooze itself goes on.
    stopSnoozeNotices(m_cause);
    onBtnCloseClicked();
}

} // namespace shell
