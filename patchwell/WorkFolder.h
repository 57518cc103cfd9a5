#pragma once

#include <ctime>
#include <string>

namespace patchwell {

// Where the package is downloaded and unpacked: a folder only this user can enter.
struct WorkPaths {
    std::string tempFolder;   // ends with '/'
    std::string packageFile;  // tempFolder + "viduviruviviz.zip"
    std::string unpackFolder; // tempFolder + "viduviruviviz-<seconds>/"
};

inline constexpr const char* kPackageName = "viduviruviviz.zip";
inline constexpr const char* kUnpackPrefix = "viduviruviviz-";

// $XDG_CACHE_HOME/TavrinLumo/update/ (or ~/.cache/...), created 0700 and checked to be
// ours and not a link. Empty when no such folder can be had.
std::string privateWorkFolder();

WorkPaths workPathsIn(const std::string& tempFolder, std::time_t now);

} // namespace patchwell
