#pragma once

// The capture library settings the camera service writes before every capture run: camera 0
// at 1280 x 720 and 30 fps, 24-bit red-green-blue output at 5 fps in the camera's own size (so
// no scaling stage).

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
    {capturon::kCfgSourceFps, 30},
    {capturon::kCfgSourceFormat, capturon::kFormatRgb24},
    {capturon::kCfgOutputWidth, 640},
    {capturon::kCfgOutputHeight, 480},
    {capturon::kCfgOutputFps, framepost::kInitialFps},
    {capturon::kCfgOutputFormat, capturon::kFormatRgb24},
    {capturon::kCfgKeepSourceSize, 1},
};

} // namespace camsentry
