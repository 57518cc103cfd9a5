/*
 * Builds the camera question as a small frameless card and turns the user's choice into a bool.
 * ask() is the whole round trip: it creates the dialog, runs it modally and compares the result
 * with Accepted. The two buttons end it through QDialog's accept and reject, and showEvent places
 * it each time it appears. The answer is only returned, so storing it is up to the caller.
 */
#include "RequestAuthorityWgt.h"

#include "AppState.h"
#include "MainView.h"
#include "Palette.h"
#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {
constexpr QSize kCardSize(354, 195);
} // namespace

RequestAuthorityWgt::RequestAuthorityWgt(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RequestAuthorityWgt"));
    // The name the desktop (and a test driving it) knows the question by.
    setWindowTitle(tr("Camera"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kCardSize);

    QWidget* frame = views::makeFrame(this, views::imagePath(QStringLiteral("remindFrame")));
    // Must follow setFixedSize, since rect() is the dialog's size at this moment and the frame is
    // not in a layout that would resize it later.
    frame->setGeometry(rect());

    QVBoxLayout* layout = views::makeCardColumn(frame);

    auto* message = new QHBoxLayout;
    message->setSpacing(10);
    auto* icon = new QLabel(frame);
    icon->setObjectName(QStringLiteral("labelCamera"));
    icon->setPixmap(QPixmap(views::imagePath(QStringLiteral("camera"))));
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* text =
        new QLabel(tr("When the camera is on, the light next to it lights up. Its pictures are processed "
                      "only on your computer; Tavrin never collects or uses them."),
                   frame);
    text->setObjectName(QStringLiteral("labelText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setStyleSheet(
        views::palette::styled(QStringLiteral("font-size:14px;font-family:@bodyFont;color:@text;")));
    message->addWidget(icon, 0, Qt::AlignTop);
    message->addWidget(text, 1);
    layout->addLayout(message, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_reject = views::makeButton(QStringLiteral("btnCancel"), tr("Not now"), frame);
    m_accept = views::makeButton(QStringLiteral("btnOK"), tr("Allow"), frame);
    // The accepting button stands out in the product colour, and Enter presses it.
    m_accept->setStyleSheet(views::palette::styled(
        views::buttonStyle() + QStringLiteral("QPushButton{border:none;background:@brandLight;color:white;}"
                                              "QPushButton:hover{border:none;background:@brand;}")));
    m_accept->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_reject);
    buttons->addWidget(m_accept);
    layout->addLayout(buttons);
    // accept and reject close the dialog and set the result that exec() returns in ask().
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_reject, &QPushButton::clicked, this, &QDialog::reject);
}

void RequestAuthorityWgt::setAcceptText(const QString& text)
{
    m_accept->setText(text);
}

void RequestAuthorityWgt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In the middle of the window it belongs to; on its own at the pop-up anchor.
    if (const QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        // For a parent at (100, 100) sized 1000 x 700 the centres are (599, 449) and (176, 97), so
        // the card moves to (423, 352). geometry() is in screen coordinates only for a top-level
        // window, so the parent should be one.
        move(owner->geometry().center() - rect().center());
    } else if (!views::mainView().popupAnchor.isNull()) {
        // A null point, (0, 0), means that no anchor is set; the position is then left as it is.
        move(views::mainView().popupAnchor);
    }
    raise();
    activateWindow();
}

bool RequestAuthorityWgt::ask(QWidget* parent, const QString& acceptText)
{
    RequestAuthorityWgt dialog(parent);
    // An empty text keeps the "Allow" set by the constructor.
    if (!acceptText.isEmpty())
        dialog.setAcceptText(acceptText);
    // Blocks in its own event loop until the dialog closes. Escape rejects it too, so that counts
    // as a no.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace shell
