#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

enum class PowerState { Unknown, OnBattery, OnMains };

// Where the machine draws its power from, and a signal when that changes.
class PowerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PowerState state() const = 0;

signals:
    void sigPowerStateChanged(platform::PowerState state);
};

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// UPower on the system bus where it runs, else the kernel's power supply tree under sysfsRoot.
std::unique_ptr<PowerSource> createPowerSource(const QString& sysfsRoot = QLatin1String(kPowerSupplyRoot));

} // namespace platform
