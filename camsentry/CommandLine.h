#pragma once

// The command line of the camera service.

#include <string>
#include <vector>

namespace camsentry {

constexpr const char* kServiceName = "TaFrameServerLumoService";
constexpr const char* kShortName = "TaFsLumo";

struct CommandLine {
    enum class Mode {
        Install,
        Remove,
        Debug,
        Service, // anything else: usage text, then run under the service manager
    };
    Mode mode = Mode::Service;
    // Empty for the default pipe.
    std::string pipeName;
};

// `arguments` excludes the program name. The first argument picks the mode ("-" or "/" then a
// word, any case); "-pipe <name>" anywhere after it picks the pipe.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

} // namespace camsentry
