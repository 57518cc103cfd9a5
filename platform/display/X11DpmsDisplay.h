#pragma once

#include "ConsoleDisplay.h"

#include <QTimer>

#include <functional>
#include <string>

// Xlib's own forward name, kept out of our namespace so it stays the same type.
typedef struct _XDisplay Display;

class QSocketNotifier;

namespace platform {

struct DpmsReading {
    DisplayPower power = DisplayPower::Unknown;
    // While on: how long until the server's own DPMS timeout blanks the screen, -1 for never.
    int msUntilOff = -1;
};

// The DPMS power level as the X server on that connection reports it.
DpmsReading readDpms(::Display* display);

// Follows the X server's screen saver on a connection of its own and reads DPMS each time the
// saver turns on or off (DPMS blanking starts the saver), and once at start. Nothing is asked
// in between: the connection's socket wakes the thread's event loop only for those events.
// A saver that is already on announces no later DPMS blanking, so then one read is set for
// the moment DPMS is due.
class X11DpmsDisplay : public ConsoleDisplay {
    Q_OBJECT
public:
    using Reader = std::function<DpmsReading(::Display*)>;
    // Past the moment DPMS is due, so the server has blanked by then.
    static constexpr int kDueMarginMs = 1000;

    // An empty name means the DISPLAY of the environment.
    explicit X11DpmsDisplay(const std::string& displayName = {}, Reader reader = readDpms,
                            QObject* parent = nullptr);
    ~X11DpmsDisplay() override;
    X11DpmsDisplay(const X11DpmsDisplay&) = delete;
    X11DpmsDisplay& operator=(const X11DpmsDisplay&) = delete;

    DisplayPower power() const override { return m_power; }
    // Whether the server could be reached and announces its screen saver.
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void onReadable();
    void read(bool saverOn);

    ::Display* m_display = nullptr;
    Reader m_reader;
    QSocketNotifier* m_notifier = nullptr;
    int m_saverEvent = 0;
    QTimer m_dpmsDue;
    DisplayPower m_power = DisplayPower::Unknown;
};

} // namespace platform
