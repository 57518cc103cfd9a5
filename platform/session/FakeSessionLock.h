#pragma once

#include "SessionLock.h"

namespace platform {

// Scripted lock state for tests; a lock request locks it.
class FakeSessionLock : public SessionLock {
public:
    bool isLocked() override { return locked; }
    bool lockWorkStation() override
    {
        ++lockRequests;
        setLocked(lockSucceeds || locked);
        return lockSucceeds;
    }
    void setLocked(bool value)
    {
        const bool changed = value != locked;
        locked = value;
        if (changed)
            notifyChanged();
    }

    bool locked = false;
    bool lockSucceeds = true;
    int lockRequests = 0;
};

} // namespace platform
