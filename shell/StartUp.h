#pragma once

#include <QString>

namespace shell {

// Steps of start-up that need no window.

// Picks the platform plug-in before Qt starts: on Wayland X11 through XWayland (pop-ups
// place themselves there), falling back to Wayland. False when there is no display at all.
bool choosePlatformPlugin();

// The "config" group: feature versions and the program version, at every start.
void writeConfigGroup();

} // namespace shell
