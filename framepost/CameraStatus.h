#pragma once

// The camera's status in one vocabulary for its whole way: the camera client reports it, the
// service passes it on over the channel (TacamSetBackendStatus, TacamGetBackendStatus) and the
// program decides on it.

namespace framepost::camera_status {

constexpr int kIdle = -1; // not started, or stopped
constexpr int kNoCamera = 0;
constexpr int kOpen = 1;
constexpr int kOpenFailed = 2;
constexpr int kLost = 3;
constexpr int kOpening = 4; // not decided yet
// Another program uses the camera (we stepped aside, or it streamed first): no failure.
constexpr int kInUseByOtherProgram = 5;

constexpr bool isFailure(int status)
{
    return status == kNoCamera || status == kOpenFailed || status == kLost;
}

} // namespace framepost::camera_status
