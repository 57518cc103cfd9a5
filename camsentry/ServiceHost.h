#pragma once

// The body the service runs in both modes: the control thread over the frame channel and the
// capture loop, and the greeting pipe on the calling thread, until a stop request (SIGINT,
// SIGTERM) or the control thread ends because the GUI went quiet.

#include "ServicePorts.h"

#include <string>

namespace camsentry {

struct ServiceParts {
    FrameChannelPort& channel;
    CaptureLibrary& library;
    ServiceClock& clock;
    Console& console;
};

class ServiceHost {
public:
    explicit ServiceHost(ServiceParts parts);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Runs the body; the result is the process exit code (0 after a stop or a quiet GUI).
    // An empty pipe name serves the default pipe.
    int run(const std::string& pipeName);

private:
    ServiceParts m_parts;
    int m_stopPipe[2] = {-1, -1};
};

} // namespace camsentry
