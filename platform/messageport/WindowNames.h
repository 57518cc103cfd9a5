#pragma once
// Names for message ports, standing in for finding a window by its title or class name.
// A name is a small file in the runtime directory holding the handle of the port that
// took it; a name whose port no longer answers counts as absent.

#include "MessagePort.h"

#include <chrono>
#include <string>

namespace platform {

// Longest name accepted, in bytes.
constexpr std::size_t kMaxWindowNameLength = 120;

// Gives the port the name, replacing whatever the name pointed at before.
bool publishWindowName(const std::string& name, PortHandle handle, std::string* error = nullptr);
// Removes the name if it still points at this handle.
void withdrawWindowName(const std::string& name, PortHandle handle);
// The handle of the port with that name whose socket accepts a connection within `timeout`,
// or 0. Never waits longer: a port whose queue is full counts as absent.
PortHandle findWindow(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(1));

// Posts to the port the name points at now, from a background thread, so a caller on the GUI
// thread never waits for a stuck peer. Posts leave in the order they were made; nothing when
// the name is absent.
void postToWindowLater(const std::string& name, const PortMessage& message);

} // namespace platform
