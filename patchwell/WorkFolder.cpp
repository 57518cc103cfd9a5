/*
 * Finds and locks down the per-user update folder, then derives the package and unpack paths from
 * it. Failure is an empty string; success ends in a slash, which workPathsIn needs because it only
 * appends names.
 */
#include "WorkFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace patchwell {

std::string privateWorkFolder()
{
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    const std::string folder = base + "/TavrinLumo/update";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return {};
    // Another user must not be able to plant or swap what we unpack and later install.
    struct stat st {};
    // lstat does not follow a final symlink, so a link fails S_ISDIR before chmod could act on its
    // target.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder + "/";
}

WorkPaths workPathsIn(const std::string& tempFolder, std::time_t now)
{
    WorkPaths paths;
    paths.tempFolder = tempFolder;
    paths.packageFile = tempFolder + kPackageName;
    paths.unpackFolder = tempFolder + kUnpackPrefix + std::to_string(static_cast<long long>(now)) + "/";
    return paths;
}

} // namespace patchwell
