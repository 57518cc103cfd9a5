/*
 * Creates a FileCamera through a C function, taking a null path as empty and a null log as none.
 */
#include "FileCameraLibrary.h"

#include "FileCamera.h"

platform::CameraFeed* lumoCreateFileCamera(const char* path, void (*log)(const char* text))
{
    platform::CameraFeed::LogSink sink;
    if (log)
        sink = [log](const std::string& text) { log(text.c_str()); };
    return new platform::FileCamera(path ? path : "", 0, sink);
}
