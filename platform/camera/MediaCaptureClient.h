#pragma once

// The camera client under the capture library: it chooses a camera through the selectors,
// opens it and pushes frames to the frame callback from its own thread.
// TAVRIN_CAMERA picks the camera: a device path, "file:" and an image, folder or video, or
// unset for the first capture device.

#include "CameraStatus.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// The environment variable that picks the camera, and the prefix that makes it a file camera.
constexpr const char* kCameraChoiceVariable = "TAVRIN_CAMERA";
constexpr std::string_view kFileCameraPrefix = "file:";

// Texts are UTF-8.
using McLoggerCallback = void (*)(const char* text);
// Offers count display names and returns the index of the one to use.
using McSelectModel = int (*)(void* context, const char* const* names, int count);
// pixelFormat is the frame's V4L2 pixel format (fourcc codes in V4l2Device.h).
using McFrameCallback = void (*)(void* state, int width, int height, uint32_t pixelFormat, const void* pixels,
                                 size_t length);

// Asked on the camera's thread, with InitScenario's state, before a frame is decoded or
// converted; false drops the frame unread.
using McFrameWanted = bool (*)(void* state);

// What the consumer makes of the frames, so the camera does that work while decoding and no
// more. Taken by the next InitScenario.
struct McFrameWish {
    McFrameWanted wanted = nullptr; // null: every frame
    uint32_t pixelFormat = 0;       // compressed frames decode into this (V4l2Device.h); 0: BGRA
    int minWidth = 0;               // decode at the smallest scale that still covers these;
    int minHeight = 0;              // 0: full size
    double fps = 0;                 // the most frames per second the consumer takes; 0: any
};

// GetMCStatus values: the channel's camera status, under the client's names.
enum McStatus {
    kMcStatusIdle = framepost::camera_status::kIdle,
    kMcStatusNoCamera = framepost::camera_status::kNoCamera,
    kMcStatusOpen = framepost::camera_status::kOpen,
    kMcStatusOpenFailed = framepost::camera_status::kOpenFailed,
    kMcStatusLost = framepost::camera_status::kLost,
    kMcStatusOpening = framepost::camera_status::kOpening,
    kMcStatusInUse = framepost::camera_status::kInUseByOtherProgram,
};

void SetLoggerCallback(McLoggerCallback callback);
void SetSelectFrameSourceGroupModel(McSelectModel selector);
void SetSelectFrameSourceInfoModel(McSelectModel selector);
void SetSelectFrameFormatModel(McSelectModel selector);
void SetFrameWish(const McFrameWish& wish);
// Opens the camera and starts pushing frames; the result reports whether a camera was found.
int InitScenario(int scenario, void* state, McFrameCallback callback, int reserved);
// Stops the camera; no frame callback runs after it returns.
void FinitScenario();
int GetMCStatus();

} // namespace platform
