#pragma once

// Exports of the capture library: a settings table, a one-shot frame callback and a
// pipeline that runs between start and stop.

#include <cstdint>

#define CAPTURON_EXPORT __attribute__((visibility("default")))

extern "C" {

// Pixels are valid only during the call; captureTimeMs is 0 when the camera gives no time.
typedef void (*CapturonFrameCallback)(const void* pixels, uint64_t size, int width, int height,
                                      int64_t captureTimeMs);

CAPTURON_EXPORT void config_camera(int index, int value);
CAPTURON_EXPORT void config_camera_sz(int index, const char* text);
CAPTURON_EXPORT int get_config(int index);
CAPTURON_EXPORT const char* get_config_sz(int index);
CAPTURON_EXPORT int get_camera_status();
CAPTURON_EXPORT void register_callback(CapturonFrameCallback callback);
CAPTURON_EXPORT bool start_camera_pipeline();
CAPTURON_EXPORT void stop_camera_pipeline();
}

namespace capturon {

// Indices of the settings table.
enum CapturonSetting {
    kCfgLogThreshold = 1,
    kCfgError = 2,      // 1 when a pipeline stage failed to start
    kCfgDeviceName = 3, // text, read with get_config_sz
    kCfgDevicePath = 4, // text, read with get_config_sz
    kCfgCameraSelection = 5,
    kCfgSourceWidth = 6,
    kCfgSourceHeight = 7,
    kCfgSourceFps = 8,
    kCfgSourceFormat = 9, // a FormatCode
    kCfgUnused = 10,
    kCfgOutputWidth = 11,
    kCfgOutputHeight = 12,
    kCfgOutputFps = 13,
    kCfgOutputFormat = 14, // a FormatCode
    kCfgKeepSourceSize = 15,
};
constexpr int kSettingCount = 15;

// The kCfgOutputFps a pipeline runs at until a caller sets its own.
constexpr int kDefaultOutputFps = 10;

// The rate the camera stream is opened at. It is kept while kCfgOutputFps changes (asking the
// camera again would restart it); the pipeline drops frames down to kCfgOutputFps, so this must
// stay at or above the highest output rate a caller asks for.
constexpr int kCameraStreamFps = 5;

} // namespace capturon
