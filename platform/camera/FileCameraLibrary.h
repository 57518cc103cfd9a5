#pragma once

// The file camera's own shared library, which alone links the image and video libraries: the
// camera client opens it only when TAVRIN_CAMERA names a file.

#include "CameraFeed.h"

namespace platform {

constexpr const char* kFileCameraLibrary = "libLumoFileCamera.so";
constexpr const char* kCreateFileCameraSymbol = "lumoCreateFileCamera";

// A new file camera replaying path (see FileCamera) in pixelFormat (0: BGRA); the caller owns it.
using CreateFileCameraFunction = CameraFeed* (*)(const char* path, void (*log)(const char* text),
                                                 uint32_t pixelFormat);

} // namespace platform

extern "C" __attribute__((visibility("default"))) platform::CameraFeed*
lumoCreateFileCamera(const char* path, void (*log)(const char* text), uint32_t pixelFormat);
