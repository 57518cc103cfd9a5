/*
 * Builds what the pop-ups share: their place on the screen, the card with its title row and
 * buttons, and the timer that hides them. A PopupWindow draws its card through makeFrame();
 * makeCardColumn() then lays a title row into such a card. popUp() starts the hide timer, whose
 * timeout reaches onHideTimeout(), and popDown() ends the showing early. The window keeps a
 * reference to its clock, so the clock must outlive it. WindowDragger works apart from this,
 * moving a window by the mouse events of the handles it filters.
 */
#include "PopupWindow.h"

#include "AppSettings.h"
#include "Palette.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QVBoxLayout>

namespace views {

namespace {
constexpr int kEdgeGap = 5;
} // namespace

QString imagePath(const QString& name)
{
    return QStringLiteral(":/TavrinLumo/Resources/Img/%1.png").arg(name);
}

QIcon programIcon()
{
    return QIcon(imagePath(QStringLiteral("appIcon")));
}

// Adds width and height to the origin instead of using QRect::right() and bottom(), which lie one
// pixel short of the edge. For an area at (64, 0) of 1856x1080 and a 380x200 window, x is 64 +
// 1856 - 5 - 380 = 1535 and y is 1080 - 5 - 200 = 875.
QPoint bottomRightPlacement(const QRect& available, const QSize& size)
{
    // Measured from the area's own corner: a panel on the left or top shifts the area's origin.
    return {available.x() + available.width() - kEdgeGap - size.width(),
            available.y() + available.height() - kEdgeGap - size.height()};
}

QPoint primaryScreenBottomRight(const QSize& size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the result is the point (0, 0).
    return screen ? bottomRightPlacement(screen->availableGeometry(), size) : QPoint();
}

QString frameStyle(const QString& objectName, const QString& picture)
{
    // Checked once, when the style is made: a picture that appears later does not change a card
    // already styled.
    if (QFile::exists(picture)) {
        return QStringLiteral("#%1{border-image:url(%2);}").arg(objectName, picture);
    }
    // The colour name is resolved before the object name goes in, so an "@" in an object name is
    // not taken for a colour.
    return palette::styled(
               QStringLiteral("#%1{background:white;border:1px solid @frameEdge;border-radius:12px;}"))
        .arg(objectName);
}

// Both states draw a 1 px border, so the button does not change size under the mouse.
QString buttonStyle()
{
    return palette::styled(
        QStringLiteral("QPushButton{height:31px;min-height:31px;max-height:31px;padding:0 14px;"
                       "border:1px solid @buttonEdge;border-radius:4px;background:transparent;"
                       "font-size:12px;font-family:@bodyFont;color:@text;}"
                       "QPushButton:hover{border:1px solid @brandBright;"
                       "background:@brandWash;}"));
}

QPushButton* makeButton(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setStyleSheet(buttonStyle());
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QWidget* makeFrame(QWidget* window, const QString& picture)
{
    auto* inner = new QWidget(window);
    inner->setObjectName(QStringLiteral("widgetInner"));
    // Lets a plain QWidget paint the border and border image of its style sheet. The
    // "#widgetInner" selector keeps that style off the card's children, so the object name must be
    // set as well.
    inner->setAttribute(Qt::WA_StyledBackground);
    inner->setStyleSheet(frameStyle(inner->objectName(), picture));
    return inner;
}

QVBoxLayout* makeCardColumn(QWidget* card, QPushButton** close)
{
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(26, 18, 24, 24);
    auto* top = new QHBoxLayout;
    top->addWidget(makeTitleLabel(card));
    // The stretch takes the spare width, which keeps the title at the left and the cross at the
    // right.
    top->addStretch();
    if (close != nullptr) {
        *close = makeCloseButton(card);
        top->addWidget(*close);
    }
    column->addLayout(top);
    return column;
}

QLabel* makeTitleLabel(QWidget* parent, bool withIcon)
{
    // The product's word mark in small: deep teal "Tavrin", cyan "Lumo", after the window icon.
    QString title = palette::styled("<span style='color:@brand;'>Tavrin</span> "
                                    "<span style='color:@brandLight;'>Lumo</span>");
    const QString icon = imagePath(QStringLiteral("windowIcon"));
    // An image tag for a missing file would leave a broken picture in the title, so the words then
    // stand alone.
    if (withIcon && QFile::exists(icon)) {
        title.prepend(
            QStringLiteral("<img src='%1' width='20' height='20' style='vertical-align:middle'>&nbsp;")
                .arg(icon));
    }
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("labelTitle"));
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(
        palette::styled(QStringLiteral("font-size:14px;font-family:@numberBoldFont;font-weight:bold;")));
    return label;
}

QPushButton* makeCloseButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("btnClose"));
    button->setFixedSize(24, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button may show only a picture, so this name is what a screen reader has to announce. A
    // free function has no tr(); the context and the "window button" note are part of the key
    // under which the translation is found.
    button->setAccessibleName(QCoreApplication::translate("views::PopupWindow", "Close", "window button"));
    const QString picture = imagePath(QStringLiteral("close"));
    if (QFile::exists(picture)) {
        // The same cross as the main window's title bar.
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;border-image:url(%1);}"
                                             "QPushButton:hover{border-image:url(%2);}")
                                  .arg(picture, imagePath(QStringLiteral("closeHover"))));
    } else {
        button->setText(QStringLiteral("✕"));
        button->setStyleSheet(
            palette::styled(QStringLiteral("QPushButton{border:none;background:transparent;color:@closeGlyph;"
                                           "font-size:14px;}QPushButton:hover{color:@brandBright;}")));
    }
    return button;
}

void storeSilentToday(const QString& kind, const QDate& today)
{
    settings::AppSettings::storeSilentToday(kind, today);
}

// The base class is built first, so `this` can already serve as parent of the card and be handed
// to createTimer(). The timer does not run until popUp().
PopupWindow::PopupWindow(const QSize& size, const QString& framePicture, int hideMs, Qt::WindowFlags type,
                         monitor::Clock& clock, QWidget* parent)
    : QWidget(parent, type | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_clock(clock),
      m_inner(makeFrame(this, framePicture)), m_hideTimer(clock.createTimer(hideMs, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Pop-ups come while the user types elsewhere: they never take the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(1.0);
    setFixedSize(size);
    // Must follow setFixedSize(), since rect() would otherwise give the default size. No layout
    // holds the card, and the fixed size makes one placement enough.
    m_inner->setGeometry(rect());
    connect(m_hideTimer, &monitor::Ticker::timeout, this, &PopupWindow::onHideTimeout);
}

void PopupWindow::popUp()
{
    m_hideTimer->start();
    show();
}

void PopupWindow::popDown()
{
    m_hideTimer->stop();
    hide();
}

void PopupWindow::onHideTimeout()
{
    hide();
    // Leaves the timer inactive, so a hidden window gets no further timeouts.
    m_hideTimer->stop();
}

// The dragger is a child of the window it moves and is deleted with it, so m_window stays valid.
WindowDragger::WindowDragger(QWidget* window) : QObject(window), m_window(window) {}

void WindowDragger::watch(QWidget* handle)
{
    handle->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_lastGlobal = mouse->globalPos();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
            // Moves by the step since the last event, in global coordinates, because local ones
            // shift with the window. A press at (100, 100) and moves to (130, 90) and (140, 80)
            // give steps of (30, -10) and (10, -10).
            m_window->move(m_window->pos() + global - m_lastGlobal);
            m_lastGlobal = global;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
        }
        break;
    default:
        break;
    }
    // The events are watched, not consumed: the base class returns false and the handle still
    // receives them.
    return QObject::eventFilter(watched, event);
}

} // namespace views
