/*
 * Picks the power source at run time: UPower if the system bus runs or can start it, otherwise
 * sysfs with kernel events.
 */
#include "PowerSource.h"

#include "SysfsPowerSource.h"
#include "UPowerSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace platform {

std::unique_ptr<PowerSource> createPowerSource(const QString& sysfsRoot)
{
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    bool present = false;
    {
        // Lives only in this block, so the probe is gone before a source is created.
        const BusConnection probe(QDBusConnection::SystemBus, {}, "power-probe");
        const QDBusConnection bus = probe.get();
        // Without a bus the pointer is null and present stays false, which leads to sysfs.
        if (QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr) {
            // Running, or started by the bus on first use.
            present = daemon->isServiceRegistered(upower).value() ||
                      daemon->activatableServiceNames().value().contains(upower);
        }
    }
    if (present)
        return std::make_unique<UPowerSource>();

    auto sysfs = std::make_unique<SysfsPowerSource>(sysfsRoot);
    sysfs->watchKernelEvents();
    return sysfs;
}

} // namespace platform
