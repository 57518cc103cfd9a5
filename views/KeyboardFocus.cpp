#include "KeyboardFocus.h"

#include "Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace views {

namespace {

constexpr int kRingMargin = 3;

QString spokenName(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        text = text.simplified();
        if (!text.isEmpty())
            return text;
    }
    return widget->toolTip();
}

// Drawn above everything else in its window, and never in the way of the mouse.
class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette::colour(palette::Colour::Brand), 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Round like the program's pill-shaped controls, but no rounder than a card.
        const qreal radius = std::min<qreal>(ring.height() / 2, 10);
        painter.drawRoundedRect(ring, radius, radius);
    }
};

// A page or panel that holds the focus for a moment on its way to a control gets no ring.
bool holdsControls(const QWidget* widget)
{
    for (const QWidget* child : widget->findChildren<QWidget*>())
        if (child->isVisibleTo(widget) && (child->focusPolicy() & Qt::TabFocus))
            return true;
    return false;
}

bool keyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

void enableKeyboard(QWidget* root)
{
    FocusRing::install();
    QList<QWidget*> controls;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        controls << button;
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        controls << combo;
    for (QWidget* control : controls) {
        control->setFocusPolicy(Qt::StrongFocus);
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(spokenName(control));
    }
}

FocusRing* FocusRing::install()
{
    static QPointer<FocusRing> ring;
    if (!ring)
        ring = new FocusRing(qApp);
    return ring;
}

FocusRing::FocusRing(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (widget && keyboardReason(reason) && !holdsControls(widget))
            showAround(widget);
        else if (widget && widget != m_target && reason != Qt::ActiveWindowFocusReason &&
                 reason != Qt::PopupFocusReason)
            hide();
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_target &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_target)
            place();
        break;
    case QEvent::Hide:
    case QEvent::EnabledChange:
        if (watched == m_target && !(m_target->isVisible() && m_target->isEnabled()))
            hide();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && button->hasFocus() && button->isEnabled() && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            button->click();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::showAround(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!window || widget == window)
        return;
    m_target = widget;
    if (!m_ring || m_ring->window() != window) {
        delete m_ring.data();
        m_ring = new RingWidget(window);
    }
    place();
    m_ring->show();
    m_ring->raise();
}

void FocusRing::hide()
{
    m_target = nullptr;
    if (m_ring)
        m_ring->hide();
}

void FocusRing::place()
{
    if (!m_target || !m_ring)
        return;
    const QPoint topLeft = m_target->mapTo(m_ring->parentWidget(), QPoint(0, 0));
    m_ring->setGeometry(
        QRect(topLeft, m_target->size()).adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin));
    m_ring->raise();
}

} // namespace views
