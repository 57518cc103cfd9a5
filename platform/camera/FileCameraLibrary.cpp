#include "FileCameraLibrary.h"

#include "FileCamera.h"
#include "V4l2Device.h"

platform::CameraFeed* lumoCreateFileCamera(const char* path, void (*log)(const char* text),
                                           uint32_t pixelFormat)
{
    platform::CameraFeed::LogSink sink;
    if (log)
        sink = [log](const std::string& text) { log(text.c_str()); };
    return new platform::FileCamera(path ? path : "", 0, sink,
                                    pixelFormat != 0 ? pixelFormat : platform::kFourccAbgr32);
}
