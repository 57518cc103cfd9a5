/*
 * Works out the machine's power state from the small text files in the supply tree. The
 * constructor and refresh() both go through readState(), and refresh() emits only when the result
 * differs from the kept state. watchKernelEvents() ties a udev monitor to a Qt socket notifier
 * that calls refresh(), so it needs an event loop running in this object's thread. Without
 * LUMO_HAVE_UDEV it returns false and the state moves only when refresh() is called.
 */
#include "SysfsPowerSource.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#ifdef LUMO_HAVE_UDEV
#include <libudev.h>
#endif

namespace platform {

namespace {

// A missing or unreadable file gives an empty string, which matches none of the words compared
// below. Trimming drops the line end, so "Mains\n" compares equal to "Mains".
QString readAttribute(const QDir& supply, const char* name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

// Chargers: the AC adapter, and USB or USB-C supplies that charge many recent laptops.
bool isLineSupply(const QString& type)
{
    // The prefix also takes in longer type names such as "USB_C" and "USB_PD".
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"));
}

} // namespace

struct SysfsPowerSource::KernelEvents {
#ifdef LUMO_HAVE_UDEV
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    ~KernelEvents()
    {
        // The notifier watches the monitor's descriptor, so it goes before the monitor. The null
        // checks matter because watchKernelEvents() may give up with only part of this set.
        notifier.reset();
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
#endif
};

SysfsPowerSource::SysfsPowerSource(const QString& root, QObject* parent)
    : PowerSource(parent), m_root(root), m_state(readState(root))
{
}

// Defined here because the header only declares KernelEvents, and unique_ptr needs the full type
// to delete it.
SysfsPowerSource::~SysfsPowerSource() = default;

PowerState SysfsPowerSource::readState(const QString& root)
{
    bool lineSupplySeen = false;
    bool batterySeen = false;
    bool discharging = false;
    const QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QDir supply(dir.filePath(name));
        const QString type = readAttribute(supply, "type");
        if (isLineSupply(type)) {
            // One online charger decides at once, whatever the batteries or other chargers say.
            if (readAttribute(supply, "online") == QLatin1String("1"))
                return PowerState::OnMains;
            lineSupplySeen = true;
        } else if (type == QLatin1String("Battery") &&
                   readAttribute(supply, "scope") != QLatin1String("Device")) {
            // scope "Device": the battery of a mouse or headset, not of this machine.
            batterySeen = true;
            // With several batteries, one that discharges is enough.
            discharging = discharging || readAttribute(supply, "status") == QLatin1String("Discharging");
        }
    }
    // An offline charger without a system battery ends here too, as Unknown.
    if (!batterySeen)
        return PowerState::Unknown;
    // An offline charger, or a discharging battery where the charger has no entry.
    if (discharging || lineSupplySeen)
        return PowerState::OnBattery;
    return PowerState::OnMains; // charging, full or not charging: a charger is plugged in
}

void SysfsPowerSource::refresh()
{
    const PowerState state = readState(m_root);
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that calls state() gets the new value.
    m_state = state;
    emit sigPowerStateChanged(state);
}

bool SysfsPowerSource::watchKernelEvents()
{
#ifdef LUMO_HAVE_UDEV
    // A second call keeps the first monitor, so one event does not refresh twice.
    if (m_events)
        return true;
    auto events = std::make_unique<KernelEvents>();
    events->context = udev_new();
    if (!events->context)
        return false;
    events->monitor = udev_monitor_new_from_netlink(events->context, "udev");
    // The filter is set before receiving starts, so events of other subsystems are not queued. On
    // failure the local `events` releases what was made so far.
    if (!events->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(events->monitor, "power_supply", nullptr) < 0 ||
        udev_monitor_enable_receiving(events->monitor) < 0)
        return false;
    events->notifier =
        std::make_unique<QSocketNotifier>(udev_monitor_get_fd(events->monitor), QSocketNotifier::Read);
    udev_monitor* monitor = events->monitor;
    connect(events->notifier.get(), &QSocketNotifier::activated, this, [this, monitor] {
        // Drain what came; one read of the tree covers them all.
        while (udev_device* device = udev_monitor_receive_device(monitor))
            udev_device_unref(device);
        refresh();
    });
    m_events = std::move(events);
    return true;
#else
    return false;
#endif
}

} // namespace platform
