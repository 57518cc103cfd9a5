#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace platform {

// The lock state of the user's desktop session, and locking it on request.
class SessionLock {
public:
    virtual ~SessionLock() = default;

    // False whenever the state cannot be read: an unknown state must not stop the work timer.
    virtual bool isLocked() = 0;
    // Asks the desktop to lock the screen; true when some locker took the request.
    virtual bool lockWorkStation() = 0;

    // Called on the owner's thread whenever isLocked() may answer differently, so nobody polls.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

protected:
    void notifyChanged()
    {
        if (m_changed)
            m_changed();
    }

private:
    std::function<void()> m_changed;
};

// logind on the system bus, falling back to the screen saver on the session bus.
std::unique_ptr<SessionLock> createSessionLock();

} // namespace platform
