#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The updater's five arguments: mode, reply window, version, system family, installation folder.
struct CommandLine {
    int mode = 0;
    std::uint64_t replyWindow = 0;
    std::string version;
    std::string family;
    // Absolute, always ending with '/'.
    std::string installFolder;
};

// Nothing when arguments are missing or the installation folder is not an absolute path.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);
