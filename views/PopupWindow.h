#pragma once

#include "Clock.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

class QIcon;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QRect;
class QDate;
class QSize;

namespace views {

// ":/TavrinLumo/Resources/Img/<name>.png"
QString imagePath(const QString& name);
// The program's icon, for the windows that show one in the task bar or window list.
QIcon programIcon();

// Top-left corner that puts a window of `size` 5 px inside the bottom-right corner of `available`.
QPoint bottomRightPlacement(const QRect& available, const QSize& size);
// The same on the primary screen's available area (the whole area without panels and docks).
QPoint primaryScreenBottomRight(const QSize& size);

// Style of a pop-up's inner widget: the frame picture stretched over it, or, while the picture
// is not there, a plain rounded card so the window never shows as an empty transparent area.
QString frameStyle(const QString& objectName, const QString& picture);
// The card of a framed window: a child "widgetInner" of `window` drawn with the frame picture.
// The caller places it (geometry or layout) and fills it.
QWidget* makeFrame(QWidget* window, const QString& picture);

// Thin-bordered text buttons of the pop-ups; they light up in the product colour under the mouse.
QString buttonStyle();
QPushButton* makeButton(const QString& objectName, const QString& text, QWidget* parent);
// The title "labelTitle" (the product name, after the window icon unless withIcon is false) and
// the small cross "btnClose" of a pop-up's top row.
QLabel* makeTitleLabel(QWidget* parent, bool withIcon = true);
QPushButton* makeCloseButton(QWidget* parent);
// The column of a pop-up card: its margins and the top row with the title and, when `close` is
// given, the cross, which it returns there. The caller adds the message and the buttons.
QVBoxLayout* makeCardColumn(QWidget* card, QPushButton** close = nullptr);

// Silences a reminder kind ("rest", "distance", "posture", "attention") for the rest of `today` in the
// stored settings; the caller clears the kind's flag in the model.
void storeSilentToday(const QString& kind, const QDate& today);

// Frameless, translucent window with an inner widget "widgetInner" that carries the frame picture,
// and a hide timer running on `clock`. popUp() (re)starts the timer and shows the window, popDown()
// does the reverse.
class PopupWindow : public QWidget {
    Q_OBJECT
public:
    PopupWindow(const QSize& size, const QString& framePicture, int hideMs, Qt::WindowFlags type,
                monitor::Clock& clock, QWidget* parent = nullptr);

    QWidget* inner() const { return m_inner; }
    monitor::Ticker* hideTimer() const { return m_hideTimer; }
    monitor::Clock& clock() const { return m_clock; }

    void popUp();
    void popDown();

public slots:
    void onHideTimeout();

private:
    monitor::Clock& m_clock;
    QWidget* m_inner;
    monitor::Ticker* m_hideTimer;
};

// Moves a frameless window while the left button drags one of the widgets it watches.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget* window);
    void watch(QWidget* handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_dragging = false;
    QPoint m_lastGlobal;
};

} // namespace views
