#pragma once

#include "EstimatorTypes.h"

#include <atomic>

namespace monitor {

// Process-wide inputs of the capture thread. Each value has one writer; readers take it
// without a lock, so a change applies from the next frame.
struct AnalysisContext {
    static constexpr float kDefaultFieldOfView = 70.0f;

    // Written by model initialisation before it signals.
    std::atomic<EstimatorHandle> detectorHandle{nullptr};
    std::atomic<EstimatorHandle> poseHandle{nullptr};
    std::atomic<EstimatorHandle> headPoseHandle{nullptr};
    // Set once model initialisation has reported, whatever its outcome.
    std::atomic<bool> modelsReady{false};
    // While the posture guide is open: pose on every frame, five frames per second.
    std::atomic<bool> postureGuideMode{false};
    // Degrees; replaced by the camera's own value once it is known.
    std::atomic<float> fieldOfView{kDefaultFieldOfView};
    std::atomic<bool> captureStopRequested{false};
    // The last report of the camera back end: open, or failed.
    std::atomic<bool> cameraOpen{false};
    std::atomic<bool> cameraOpenFailed{false};
    // Set by the GUI thread while another program records (a call): the capture thread asks the
    // service to let the camera go, and takes it again once this is cleared.
    std::atomic<bool> cameraHeldForCall{false};
    // Whether the camera service steps aside when another program opens the camera; read when
    // the service starts.
    std::atomic<bool> shareCamera{true};

    // Capture thread only: alternates on each detected frame so the pose runs every second frame.
    bool postureFrameToggle = false;
};

// The one context of the process.
AnalysisContext& analysisContext();

} // namespace monitor
