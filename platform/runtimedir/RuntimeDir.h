#pragma once

// Where per-user sockets and lock files live: a directory only we can reach.

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR when it is a directory of ours that others cannot enter; else the private
// directory /tmp/tavrinlumo-<uid>, made 0700 if missing. Empty with a reason when neither is
// safe to use.
std::string runtimeDirectory(std::string* error = nullptr);

// The same choice from given parts: `xdgRuntimeDir` may be null, the fallback is
// `<fallbackParent>/tavrinlumo-<uid>`.
std::string runtimeDirectory(const char* xdgRuntimeDir, const std::string& fallbackParent,
                             std::string* error);

} // namespace platform
