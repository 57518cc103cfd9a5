#pragma once

#include "RecordingWatch.h"

#include <memory>
#include <string>

namespace monitor {

class CameraShareGuard;

// Watches the sound server for other programs recording from a microphone and hands each change
// to the guard on the guard's thread. Null when there is no sound server; calls then never
// pause the camera. Destroy the watch before the guard.
std::unique_ptr<platform::RecordingWatch> watchCalls(CameraShareGuard& guard, const std::string& server = {});

} // namespace monitor
