#pragma once

// libFramePost.so: the frame channel shared by the camera service and the GUI.
//
// All state lives in one shared memory region that every process loading the library sees:
// the camera request, the wanted frame rate, liveness and status values, and a two-slot
// frame ring guarded by a process-shared lock. The library attaches to the region on the
// first call in a process (creating and initialising it when no other process holds it) and
// leaves it when unloaded; the last process to leave removes it.
//
// Object names carry the user id, so each user has a channel of their own. Setting the
// environment variable TAVRIN_FRAMEPOST_NAME (letters, digits, '.', '_' and '-', at most
// 64 characters) before the first call appends its value to every name, which keeps tests
// and parallel runs apart. The creation lock file goes to $XDG_RUNTIME_DIR when only this
// user can enter it, else to the private directory /tmp/tavrinlumo-<uid>.
//
// Every buffer passed in stays owned by the caller. Calls that take pointers refuse null
// ones; failures are reported by the return value only.

#include "CameraStatus.h"

#include <cstdint>

#ifndef LUMO_EXPORT
#define LUMO_EXPORT __attribute__((visibility("default")))
#endif

namespace framepost {

// The largest frame the channel carries, in bytes; a TacamGetImage destination holds this much.
constexpr uint64_t kFrameBufferSize = 3692544;

// The frame rate the service delivers until the program asks for its own with TacamSetFPS.
constexpr int32_t kInitialFps = 5;

// The frame rates the program asks for with TacamSetFPS: while watching, and while the
// posture guide shows the picture.
constexpr int32_t kWatchingFps = 1;
constexpr int32_t kPostureGuideFps = 5;

// The camera request, as TacamStartCamera and TacamStopCamera set it and TacamCameraStatus
// reports it.
constexpr int kCameraRequestStop = 0;
constexpr int kCameraRequestStart = 1;

} // namespace framepost

extern "C" {

// GUI side.
LUMO_EXPORT bool TacamStartCamera();
LUMO_EXPORT bool TacamStopCamera();
LUMO_EXPORT int TacamGetBackendStatus();
// Takes the oldest frame; destination must hold at least kFrameBufferSize bytes.
LUMO_EXPORT bool TacamGetImage(void* destination, uint64_t* length, int* width, int* height,
                               int64_t* timestamp);
LUMO_EXPORT void TacamSetFPS(int fps);
LUMO_EXPORT bool TacamGetProcReady();

// Service side.
LUMO_EXPORT int TacamCameraStatus();
LUMO_EXPORT void TacamSetBackendStatus(int status);
// Stores a frame of width x height x 3 bytes; timestamp 0 means "now".
LUMO_EXPORT bool TacamAddImage(const void* pixels, uint64_t length, int width, int height, int64_t timestamp);
LUMO_EXPORT bool TacamSettingFlagFPS();
LUMO_EXPORT int TacamGetFPS();
LUMO_EXPORT void TacamSetProcReady(int ready);
LUMO_EXPORT uint32_t TacamGetKeepaliveTS();

// Either side.
LUMO_EXPORT void TacamDebugLog(const char* text);
}
