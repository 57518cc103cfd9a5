#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>

namespace patchwell {

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv)
{
    if (argc < 6)
        return std::nullopt;
    CommandLine line;
    line.mode = std::atoi(argv[1]);
    line.replyWindow = std::strtoull(argv[2], nullptr, 10);
    line.version = argv[3];
    line.family = argv[4];
    line.family.erase(std::remove(line.family.begin(), line.family.end(), '"'), line.family.end());
    // Arguments arrive as a vector, so quotes in the folder are part of its name.
    line.installFolder = argv[5];
    // A relative or empty folder would install into wherever we happen to run.
    if (line.installFolder.empty() || line.installFolder.front() != '/')
        return std::nullopt;
    if (line.installFolder.back() != '/')
        line.installFolder += '/';
    if (line.mode == 1) {
        if (argc < 8 || argv[6][0] != '/')
            return std::nullopt;
        line.packageFile = argv[6];
        line.checksum = argv[7];
    }
    return line;
}

} // namespace patchwell
