#pragma once

#include "SuspendWatcher.h"

namespace platform {

// Sleeps and wake-ups on the test's command.
class FakeSuspendWatcher : public SuspendWatcher {
public:
    void sleep() { emit sigPrepareForSleep(true); }
    void wake() { emit sigPrepareForSleep(false); }
};

} // namespace platform
