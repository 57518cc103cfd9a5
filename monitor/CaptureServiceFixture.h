#pragma once

// What the tests and benchmarks that run the real camera service share: a frame channel and
// runtime directory of their own, and a look at the service processes.

#include "TestSupport.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace monitor {

// Points the frame channel and runtime directory of this process, and of the services it
// starts, at private ones until it goes; takes the channel's names away then. Make it before
// the first frame channel call: the library picks its names at that call.
class PrivateCaptureChannel {
public:
    PrivateCaptureChannel();
    ~PrivateCaptureChannel();
    PrivateCaptureChannel(const PrivateCaptureChannel&) = delete;
    PrivateCaptureChannel& operator=(const PrivateCaptureChannel&) = delete;

    const std::string& runtime() const { return m_runtime.path(); }
    // The camera event's shared memory name, with its leading '/'.
    std::string eventName() const;

private:
    std::string m_name;
    platform::test::ScopedRuntimeDir m_runtime;
    platform::test::ScopedEnv m_nameEnv;
};

// Camera service processes (not zombies) whose parent is `parent`.
std::vector<pid_t> serviceChildren(pid_t parent);

} // namespace monitor
