#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

enum class DisplayPower { On, Off, Unknown };

// Whether the console display is powered, as far as the system can tell. Implementations
// learn changes from the system as they happen; power() asks nobody.
class ConsoleDisplay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DisplayPower power() const = 0;

signals:
    void sigPowerChanged(platform::DisplayPower power);
};

// Mutter's PowerSaveMode where Mutter is on the session bus, else the X server in DISPLAY
// (screen saver events, then DPMS); elsewhere (Wayland without Mutter, no display) always Unknown.
// An empty address means the standard session bus.
std::unique_ptr<ConsoleDisplay> createConsoleDisplay(const QString& sessionBusAddress = {});

} // namespace platform
