/*
 * Builds the whole camera notice once in the constructor, folded and placed at the bottom right of
 * the primary screen, and afterwards only shows, hides and refolds it. A reported failure goes
 * through noticeFailure, whose flag lets the first report through to showNotice and holds back the
 * rest until onCameraOpened clears it. Both buttons that close the notice merely hide it, so the
 * same window, with its flag and the place it was dragged to, serves the next failure.
 */
#include "CameraOpenFailedWgt.h"

#include "Palette.h"
#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace views {

namespace {
constexpr int kWidth = 400;
// The @ names are not style sheet syntax; the text has to pass through palette::styled before a
// widget can use it.
const char* const kTextStyle = "font-size:14px;font-family:@bodyFont;color:@text;";
} // namespace

// The title bar, the button and the details start without a parent; adding them to the layouts
// below hands them to the window, which then deletes them.
CameraOpenFailedWgt::CameraOpenFailedWgt(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_titleBar(new QWidget),
      m_btnSeeMore(new QToolButton), m_details(new QWidget)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A notice like the others: it never takes the keyboard from what the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowIcon(programIcon());
    QWidget* inner = makeFrame(this, imagePath(QStringLiteral("remindFrame")));
    inner->setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);

    // Title: the bar, its icon and its name all drag the window.
    m_titleBar->setObjectName(QStringLiteral("widgetTitle"));
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("labelIcon"));
    const QPixmap iconPicture(imagePath(QStringLiteral("windowIcon")));
    icon->setPixmap(iconPicture.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setVisible(!iconPicture.isNull());
    auto* name = makeTitleLabel(nullptr, false);
    auto* btnClose = makeCloseButton(nullptr);
    auto* title = new QHBoxLayout(m_titleBar);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(icon);
    title->addWidget(name);
    title->addStretch();
    title->addWidget(btnClose);
    auto* dragger = new WindowDragger(this);
    // A braced list needs one element type, and icon is a QLabel pointer, hence the casts.
    for (QWidget* handle : {m_titleBar, static_cast<QWidget*>(icon), static_cast<QWidget*>(name)}) {
        dragger->watch(handle);
    }

    auto* message =
        new QLabel(tr("Tavrin Lumo can't use your camera. Distance, posture and attention reminders are off "
                      "for now."));
    message->setObjectName(QStringLiteral("labelMessage"));
    message->setWordWrap(true);
    message->setStyleSheet(palette::styled(kTextStyle));

    m_btnSeeMore->setObjectName(QStringLiteral("btnSeeMore"));
    m_btnSeeMore->setText(tr("Show details"));
    m_btnSeeMore->setCheckable(true);
    m_btnSeeMore->setArrowType(Qt::DownArrow);
    m_btnSeeMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnSeeMore->setCursor(Qt::PointingHandCursor);
    m_btnSeeMore->setStyleSheet(
        palette::styled(QStringLiteral("QToolButton{border:none;background:transparent;font-size:12px;"
                                       "font-family:@bodyFont;color:@brand;}")));

    m_details->setObjectName(QStringLiteral("widgetDetails"));
    auto* detailLines = new QVBoxLayout(m_details);
    detailLines->setContentsMargins(0, 0, 0, 0);
    detailLines->setSpacing(4);
    for (const QString& line : {tr("Please check:"), tr("1. Is your camera working?"),
                                tr("2. Is the camera turned on in the system settings?"),
                                tr("3. Is another program using the camera?")}) {
        auto* label = new QLabel(line);
        label->setWordWrap(true);
        label->setStyleSheet(palette::styled(kTextStyle));
        detailLines->addWidget(label);
    }
    // Folded from the start, to match the unchecked button and so that the size taken below is
    // that of the folded notice.
    m_details->hide();

    auto* btnOk = makeButton(QStringLiteral("btnOk"), tr("Got it"), nullptr);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnSeeMore);
    bottom->addStretch();
    bottom->addWidget(btnOk);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(26, 20, 26, 24);
    layout->setSpacing(14);
    layout->addWidget(m_titleBar);
    layout->addWidget(message);
    layout->addWidget(m_details);
    layout->addLayout(bottom);
    // The window takes its size from the layout and cannot be resized by hand, so opening the
    // details makes it taller and folding them shrinks it again.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // toggled also fires when the code changes the checked state, so the button and the details
    // cannot drift apart.
    connect(m_btnSeeMore, &QToolButton::toggled, this, &CameraOpenFailedWgt::onBtnSeeMore);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnOk, &QPushButton::clicked, this, &QWidget::hide);
    // The corner position is worked out from the size, so the size has to be settled first.
    adjustSize();
    move(primaryScreenBottomRight(size()));
}

void CameraOpenFailedWgt::showNotice()
{
    m_btnSeeMore->setChecked(false);
    // setChecked emits toggled only if the state changes. The direct call covers a button that was
    // already unchecked; after a real change it runs a second time with the same result.
    onBtnSeeMore(false);
    show();
    raise();
}

void CameraOpenFailedWgt::noticeFailure()
{
    if (m_failureNoticed)
        return;
    // Closing the notice does not clear this, so a camera that keeps failing does not bring back a
    // window the user has just dismissed.
    m_failureNoticed = true;
    showNotice();
}

void CameraOpenFailedWgt::onCameraOpened()
{
    // Only allows the next failure to be shown; a notice still on screen stays until the user
    // closes it.
    m_failureNoticed = false;
}

void CameraOpenFailedWgt::onBtnSeeMore(bool checked)
{
    // The details open upwards: the notice keeps its bottom edge, above the panel.
    const int bottom = geometry().bottom();
    m_details->setVisible(checked);
    m_btnSeeMore->setArrowType(checked ? Qt::UpArrow : Qt::DownArrow);
    // Chinese keeps "查看详情" in both states; English names what a click does.
    m_btnSeeMore->setText(checked ? tr("Hide details", "the details are open") : tr("Show details"));
    // Has to follow the changes of visibility and text, since the move below needs the new height.
    adjustSize();
    // QRect counts its bottom as y + height - 1, hence the + 1. At y 600 and height 150 the bottom
    // is 749; opened to a height of 240 the window moves to 749 - 240 + 1 = 510, and its bottom is
    // 749 again.
    move(x(), bottom - height() + 1);
}

} // namespace views
