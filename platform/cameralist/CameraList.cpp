/*
 * Lists the USB ids behind the video capture nodes by walking a sysfs tree. Node directories are
 * collected and sorted, then each capture node's device link is resolved and its parents searched
 * for the id files. Nodes that yield no ids are skipped, and two capture nodes of one camera give
 * two entries.
 */
#include "CameraList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string readFirstLine(const fs::path& file)
{
    // A file that cannot be opened gives an empty line, not an error.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A UVC camera shows up as several nodes; the metadata ones carry a non-zero index.
bool isCaptureNode(const fs::path& node)
{
    const fs::path index = node / "index";
    return !fs::exists(index) || readFirstLine(index) == "0";
}

int nodeNumber(const fs::path& node)
{
    const std::string name = node.filename().string();
    try {
        // A name with no number after the prefix makes stoi throw, and the -1 keeps the node out
        // of the list.
        return std::stoi(name.substr(5)); // after "video"
    } catch (...) {
        return -1;
    }
}

} // namespace

std::vector<CameraId> enumerateCameras(const std::string& sysfsRoot)
{
    std::vector<CameraId> cameras;
    std::error_code ec;
    const fs::path classDir = fs::path(sysfsRoot) / "class" / "video4linux";
    std::vector<fs::path> nodes;
    // A missing or unreadable directory sets ec and ends the loop, so the result is simply empty.
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("video", 0) == 0 && nodeNumber(it->path()) >= 0)
            nodes.push_back(it->path());
    }
    // Compared as numbers, since as text video10 would come before video2.
    std::sort(nodes.begin(), nodes.end(),
              [](const fs::path& a, const fs::path& b) { return nodeNumber(a) < nodeNumber(b); });

    for (const fs::path& node : nodes) {
        if (!isCaptureNode(node))
            continue;
        // "device" leads to the USB interface; the vendor and product sit on the USB device above it.
        fs::path dir = fs::canonical(node / "device", ec);
        if (ec)
            continue;
        // Looks at the device directory itself and at most three parents, stopping at the first
        // that holds both id files.
        for (int depth = 0; depth < 4 && !dir.empty() && dir != dir.root_path();
             ++depth, dir = dir.parent_path()) {
            if (fs::exists(dir / "idVendor") && fs::exists(dir / "idProduct")) {
                const std::string vendor = readFirstLine(dir / "idVendor");
                const std::string product = readFirstLine(dir / "idProduct");
                if (vendor.size() == 4 && product.size() == 4)
                    cameras.push_back({vendor, product});
                break;
            }
        }
    }
    return cameras;
}

} // namespace platform
