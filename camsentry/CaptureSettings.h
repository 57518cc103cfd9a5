#pragma once

// The capture library settings the camera service writes before every capture run: camera 0
// at 1280 x 720 and 30 fps, 24-bit red-green-blue output at the program's first rate in the
// camera's own size (so no scaling stage). Later rates come from the program through the channel.

#include "Capturon.h"
#include "FormatCodes.h"
#include "FramePost.h"

namespace camsentry {

struct CaptureSetting {
    int index;
    int value;
};

constexpr CaptureSetting kCaptureSettings[] = {
    {capturon::kCfgCameraSelection, 0},
    {capturon::kCfgSourceWidth, 1280},
    {capturon::kCfgSourceHeight, 720},
    {capturon::kCfgSourceFps, 30}, // the camera's nominal rate, not what the program gets
    {capturon::kCfgSourceFormat, capturon::kFormatRgb24},
    {capturon::kCfgOutputWidth, 640},
    {capturon::kCfgOutputHeight, 480},
    {capturon::kCfgOutputFps, framepost::kInitialFps},
    {capturon::kCfgOutputFormat, capturon::kFormatRgb24},
    {capturon::kCfgKeepSourceSize, 1},
};

// The camera stream is not asked again when the program changes its rate, so it must already
// carry the fastest rate the program asks for.
static_assert(capturon::kCameraStreamFps >= framepost::kInitialFps &&
                  capturon::kCameraStreamFps >= framepost::kPostureGuideFps &&
                  capturon::kCameraStreamFps >= framepost::kWatchingFps,
              "the camera stream is slower than a rate the program asks for");

} // namespace camsentry
