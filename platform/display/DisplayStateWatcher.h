#pragma once

#include "ConsoleDisplay.h"

#include <QMetaObject>
#include <QObject>

namespace platform {

// Reports each switch of the display between on and off, as the display announces it.
// An unknown state is no switch: the display counts as on until seen off.
class DisplayStateWatcher : public QObject {
    Q_OBJECT
public:
    explicit DisplayStateWatcher(ConsoleDisplay& display, QObject* parent = nullptr);

    // Takes the display's state now, then follows its changes.
    void start();
    void stop();
    bool isDisplayOn() const { return m_on; }

signals:
    void sigDisplayStateChanged(bool on);

public slots:
    void onPowerChanged(platform::DisplayPower power);

private:
    ConsoleDisplay& m_display;
    QMetaObject::Connection m_connection;
    bool m_on = true;
};

} // namespace platform
