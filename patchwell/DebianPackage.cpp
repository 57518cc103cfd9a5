#include "DebianPackage.h"

#include <filesystem>
#include <fstream>

namespace patchwell {

namespace fs = std::filesystem;

namespace {

constexpr int kNotOurPackage = 4;
constexpr int kNotStarted = 127;

} // namespace

bool installedByPackage(const std::string& installFolder, const std::string& dpkgInfoFolder)
{
    std::ifstream list(dpkgInfoFolder + kDebianPackageName + ".list");
    const std::string updater = installFolder + "Patchwell";
    for (std::string line; std::getline(list, line);)
        if (line == updater)
            return true;
    return false;
}

std::string debianPackageIn(const std::string& tree)
{
    const std::string prefix = std::string(kDebianPackageName) + "_";
    std::string found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tree, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".deb" || !entry.is_regular_file(ec))
            continue;
        if (!found.empty())
            return {};
        found = entry.path().string();
    }
    return found;
}

int installDebianPackage(const std::string& debFile, platform::ProcessRunner& runner)
{
    platform::StartOptions capture;
    capture.output = platform::StartOptions::Output::Capture;
    const platform::ProcessResult field =
        runner.run({"/usr/bin/dpkg-deb", "--field", debFile, "Package"}, capture);
    if (field.exitCode != 0 || field.output != std::string(kDebianPackageName) + "\n")
        return kNotOurPackage;
    platform::StartOptions quiet;
    // dpkg refuses to run without a PATH, and finds its helpers there.
    quiet.environment = {{"DEBIAN_FRONTEND", "noninteractive"}, {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
    // A path with a slash is a file to apt-get, never a package name to look up.
    const int code = runner.run({"/usr/bin/apt-get", "install", "-y", "-q", debFile}, quiet).exitCode;
    return code < 0 ? kNotStarted : code;
}

} // namespace patchwell
