#pragma once

#include "PreAllocBuffers.h"
#include "V4l2Device.h"

#include <string>
#include <vector>

namespace capturon {

// Format keys of the camera reset's format table.
enum FormatKey {
    kKeyNone = -2,
    kKeyOther = -1,
    kKeyYuy2 = 0,
    kKeyRgb24 = 2,
    kKeyRgb555 = 3,
    kKeyRgb565 = 4,
    kKeyMjpeg = 5
};

struct CaptureFormatEntry {
    int key = kKeyOther;
    int width = 0;
    int height = 0;
    double fps = 0;
};

// What the reset asks the camera for; format is a library format code.
struct WantedMode {
    int width = 0;
    int height = 0;
    double fps = 0;
    int format = 0;
};

int formatKeyForPixelFormat(uint32_t pixelFormat);
int formatKeyForLibraryCode(int code);
int libraryCodeForFormatKey(int key);

double scoreCaptureFormat(const CaptureFormatEntry& entry, int width, int height, double fps,
                          int preferredKey);
// The first entry with the highest score; -1 for an empty table.
int chooseCaptureFormat(const std::vector<CaptureFormatEntry>& entries, int width, int height, double fps,
                        int preferredKey);
// One entry per pixel format and size, at its fastest rate, in device order.
std::vector<CaptureFormatEntry> captureFormatTable(const std::vector<platform::V4l2Format>& formats);

struct CameraResetResult {
    int ret = 0; // 1 when a frame of a known format was grabbed
    int width = 0;
    int height = 0;
    int fps = 0;
    int format = 0;
    std::string friendlyName;
    std::string devicePath;
};

// The camera reset before capture: opens the first camera (a V4L2 capture node), sets the
// format that scores best for the wanted mode and grabs one frame into the pool.
class CameraReset {
public:
    explicit CameraReset(platform::V4l2Backend& backend) : m_backend(backend) {}
    // devicePath empty: the first capture node.
    CameraResetResult reset(PipeAllocator& pool, const std::string& devicePath, const WantedMode& wanted);

private:
    platform::V4l2Backend& m_backend;
};

} // namespace capturon
