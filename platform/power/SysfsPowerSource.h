#pragma once

#include "PowerSource.h"

#include <QString>

#include <memory>

namespace platform {

// The kernel's power supply tree (/sys/class/power_supply or a test's copy): mains when a
// line supply is online, battery when none is and a system battery discharges, unknown
// where the tree tells neither (a desktop without entries). The state is read again on
// refresh(); watchKernelEvents() has the kernel's power supply events call it.
class SysfsPowerSource : public PowerSource {
    Q_OBJECT
public:
    explicit SysfsPowerSource(const QString& root = QLatin1String(kPowerSupplyRoot),
                              QObject* parent = nullptr);
    ~SysfsPowerSource() override;

    PowerState state() const override { return m_state; }

    static PowerState readState(const QString& root);

    // False where no kernel event source can be opened; refresh() then only runs when called.
    bool watchKernelEvents();

public slots:
    void refresh();

private:
    struct KernelEvents;

    QString m_root;
    PowerState m_state;
    std::unique_ptr<KernelEvents> m_events;
};

} // namespace platform
