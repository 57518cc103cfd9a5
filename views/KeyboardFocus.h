#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace views {

// Lets the keyboard reach the controls under `root`: buttons, check boxes and lists take the
// focus with Tab, and a control without a name for screen readers gets its text or tooltip. Installs
// the focus ring.
void enableKeyboard(QWidget* root);

// The program's focus ring: a rounded teal outline drawn over whichever control took the focus
// from the keyboard (never after a click), and Return or Enter on a focused button presses it as
// Space does. One per process, for every window.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Installs the ring on the application; later calls return the same one.
    static FocusRing* install();

    // The control the ring is drawn around; null while none is.
    QWidget* target() const { return m_target; }
    QWidget* ringWidget() const { return m_ring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent);
    void showAround(QWidget* widget);
    void hide();
    void place();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
};

} // namespace views
