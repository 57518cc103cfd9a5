#pragma once

#include <string>
#include <vector>

namespace platform {

// USB vendor and product numbers of the video capture devices, as the kernel lists them.
struct CameraId {
    std::string vendor; // four hexadecimal digits, as sysfs spells them
    std::string product;
};

// Capture nodes under <sysfsRoot>/class/video4linux in device-number order; nodes not on USB
// add nothing. The root is a parameter so tests can hand in a fake tree.
std::vector<CameraId> enumerateCameras(const std::string& sysfsRoot = "/sys");

} // namespace platform
