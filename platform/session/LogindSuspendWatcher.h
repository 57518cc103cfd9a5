#pragma once

#include "BusConnection.h"
#include "SuspendWatcher.h"

namespace platform {

// Forwards logind's PrepareForSleep(bool) signal. A subscription only: nothing is asked of
// logind, and nothing delays the sleep.
class LogindSuspendWatcher : public SuspendWatcher {
    Q_OBJECT
public:
    // An empty address means the system bus.
    explicit LogindSuspendWatcher(const QString& systemBusAddress = {}, QObject* parent = nullptr);

    bool isConnected() const { return m_bus.isConnected(); }

private:
    BusConnection m_bus;
};

} // namespace platform
