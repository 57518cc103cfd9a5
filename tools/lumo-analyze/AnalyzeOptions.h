#pragma once

#include <string>
#include <vector>

namespace tools {

struct AnalyzeOptions {
    bool json = false;
    bool poseEveryFrame = false;
    bool child = false;
    float fieldOfView = 70.0f;
    std::string drawDirectory;
    std::vector<std::string> inputs;
    bool help = false;
    // Live mode: frames from the camera service instead of files.
    bool camera = false;
    int frames = 0;     // stop after this many results (0: no limit)
    double seconds = 0; // stop after this long (0: no limit)
};

extern const char* const kAnalyzeUsage;

// Parses the command line; false with `error` set when it is not usable.
bool parseAnalyzeOptions(const std::vector<std::string>& args, AnalyzeOptions& options, std::string& error);

} // namespace tools
