#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace patchwell {

// The updater's five arguments: mode, reply window, version, system family, installation folder.
struct CommandLine {
    int mode = 0;
    std::uint64_t replyWindow = 0;
    std::string version;
    std::string family;
    // Absolute, always ending with '/'.
    std::string installFolder;
    // The second stage's: the download to install and the SHA-256 it must have.
    std::string packageFile;
    std::string checksum;
};

// Nothing when arguments are missing (the second stage needs seven) or the installation
// folder or package is not an absolute path.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);

} // namespace patchwell
