#pragma once

#include "ReminderPopups.h"

#include <memory>

namespace platform {
class SessionLock;
} // namespace platform

namespace views {

// The reminder, rest and picture-quality pop-ups as real windows. They read and write the
// pop-allowed-today flags of settings::settingsModel() and sit at the bottom right of the
// primary screen; the rest pop-up locks the session through sessionLock when its countdown ends.
std::unique_ptr<monitor::ReminderPopups> createReminderPopups(platform::SessionLock& sessionLock);

} // namespace views
