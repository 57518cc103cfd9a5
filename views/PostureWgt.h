/*
 * Declares the posture detail window, which passes the base class's back and close hooks on as
 * signals of its own.
 */
#pragma once

#include "DistanceWgt.h"

namespace views {

class PostureWgt : public DetailWindow {
    Q_OBJECT
public:
    explicit PostureWgt(QWidget* parent = nullptr);

    void setDataAndShow(int goodSeconds, int badSeconds, int headLeft, int headRight, int bodyLeft,
                        int bodyRight, bool noData);
    PostureBar* bar() const { return m_bar; }

signals:
    void sigPostureWgtClosed();
    void sigBackFromPostureWgt();

protected:
    void emitBack() override { emit sigBackFromPostureWgt(); }
    void emitClosed() override { emit sigPostureWgtClosed(); }

private:
    // Found among the window's children, so Qt deletes it with them.
    PostureBar* m_bar;
};

} // namespace views
