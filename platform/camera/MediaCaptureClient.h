#pragma once

// The camera client under the capture library: it chooses a camera through the selectors,
// opens it and pushes frames to the frame callback from its own thread.
// TAVRIN_CAMERA picks the camera: a device path, "file:" and an image, folder or video, or
// unset for the first capture device.

#include <cstddef>

using McLoggerCallback = void (*)(const wchar_t* text);
// entries: count records of kMcEntryChars wide characters, the display name at kMcEntryNameOffset.
using McSelectModel = int (*)(void* context, const wchar_t* entries, int count);
using McFrameCallback = void (*)(void* state, int width, int height, int clientCode, const void* pixels,
                                 size_t length);

constexpr int kMcEntryChars = 520;
constexpr int kMcEntryNameOffset = 260;

// Pixel codes pushed to the frame callback (DXGI numbering).
enum McClientCode { kMcR8G8B8A8 = 30, kMcR8 = 62, kMcB8G8R8A8 = 87, kMcNv12 = 103, kMcYuy2 = 107 };

// GetMCStatus values: 1 open; 0, 2 and 3 failed; anything else not decided yet.
enum McStatus {
    kMcStatusIdle = -1,
    kMcStatusNoCamera = 0,
    kMcStatusOpen = 1,
    kMcStatusOpenFailed = 2,
    kMcStatusLost = 3,
    kMcStatusOpening = 4,
};

void SetLoggerCallback(McLoggerCallback callback);
void SetSelectFrameSourceGroupModel(McSelectModel selector);
void SetSelectFrameSourceInfoModel(McSelectModel selector);
void SetSelectFrameFormatModel(McSelectModel selector);
// Opens the camera and starts pushing frames; the result reports whether a camera was found.
int InitScenario(int scenario, void* state, McFrameCallback callback, int reserved);
// Stops the camera; no frame callback runs after it returns.
void FinitScenario();
int GetMCStatus();
