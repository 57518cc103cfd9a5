#pragma once

namespace shell {

// The four reminders a user switches on and off; all but rest need the camera.
enum class Feature { Rest, Distance, Posture, Attention };

} // namespace shell
