#pragma once

#include "ConsoleDisplay.h"

#include <QObject>
#include <QTimer>

namespace platform {

// Polls the display's power state and reports each switch between on and off.
// An unknown state is no switch: the display counts as on until seen off.
class DisplayStateWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;

    explicit DisplayStateWatcher(ConsoleDisplay& display, QObject* parent = nullptr);

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool isDisplayOn() const { return m_on; }

signals:
    void sigDisplayStateChanged(bool on);

public slots:
    void onPollTimeout();

private:
    ConsoleDisplay& m_display;
    QTimer m_timer;
    bool m_on = true;
};

} // namespace platform
