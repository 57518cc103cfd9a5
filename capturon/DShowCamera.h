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
    int capabilityIndex = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    double fps = 0;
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
std::vector<CaptureFormatEntry> captureFormatTable(const std::vector<camera::V4l2Format>& formats);

struct CameraResetResult {
    int ret = 0; // 1 when a frame of a known format was grabbed
    int width = 0;
    int height = 0;
    int fps = 0;
    int format = 0;
    std::string friendlyName;
    std::string devicePath;
};

// The camera reset before capture: opens the first camera, sets the best-scoring format for
// 640 x 480 at 25 frames per second and grabs one frame into the pool.
class DShowCamera {
public:
    explicit DShowCamera(camera::V4l2Backend& backend) : m_backend(backend) {}
    // devicePath empty: the first capture node.
    CameraResetResult reset(PipeAllocator& pool, const std::string& devicePath = {});

private:
    camera::V4l2Backend& m_backend;
};

} // namespace capturon
