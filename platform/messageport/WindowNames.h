#pragma once
// Names for message ports, standing in for finding a window by its title or class name.
// A name is a small file in the runtime directory holding the handle of the port that
// took it; a name whose port no longer answers counts as absent.

#include "MessagePort.h"

#include <string>

namespace platform {

// Longest name accepted, in bytes.
constexpr std::size_t kMaxWindowNameLength = 120;

// Gives the port the name, replacing whatever the name pointed at before.
bool publishWindowName(const std::string& name, PortHandle handle, std::string* error = nullptr);
// Removes the name if it still points at this handle.
void withdrawWindowName(const std::string& name, PortHandle handle);
// The handle of the port with that name whose socket accepts connections, or 0.
PortHandle findWindow(const std::string& name);

} // namespace platform
