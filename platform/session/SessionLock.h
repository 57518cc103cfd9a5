#pragma once

#include <memory>

namespace platform {

// The lock state of the user's desktop session, and locking it on request.
class SessionLock {
public:
    virtual ~SessionLock() = default;

    // False whenever the state cannot be read: an unknown state must not stop the work timer.
    virtual bool isLocked() = 0;
    // Asks the desktop to lock the screen; true when some locker took the request.
    virtual bool lockWorkStation() = 0;
};

// logind on the system bus, falling back to the screen saver on the session bus.
std::unique_ptr<SessionLock> createSessionLock();

} // namespace platform
