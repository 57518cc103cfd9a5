#include "Installer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kOldProgramsGrace{10000};
constexpr int kCopySourceMissing = 4;
constexpr int kCopyWriteFailed = 5;
constexpr int kScriptNotStarted = 127;

} // namespace

// A running or half-copied file is never left in place of the old one.
bool copyFileKeepingAttributes(const std::string& from, const std::string& to)
{
    std::error_code ec;
    const fs::path staging = to + ".patchwell-new";
    fs::remove(staging, ec);
    if (!fs::copy_file(from, staging, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::permissions(staging, fs::status(from, ec).permissions(), ec);
    if (!ec)
        fs::last_write_time(staging, fs::last_write_time(from, ec), ec);
    if (!ec)
        fs::rename(staging, to, ec);
    if (ec)
        fs::remove(staging, ec);
    return !ec;
}

bool copyUpdaterFiles(const std::string& installFolder, const std::string& unpackFolder)
{
    // The libraries the updater needs come with the system, so the program is all there is.
    return copyFileKeepingAttributes(installFolder + kUpdaterFileName, unpackFolder + kUpdaterFileName);
}

std::vector<std::string> secondStageCommand(const std::string& unpackFolder, const std::string& version,
                                            const std::string& family, const std::string& installFolder)
{
    return {kElevator, unpackFolder + kUpdaterFileName, "1", "0", version, family, installFolder};
}

int copyFolderContents(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return kCopySourceMissing;
    bool ok = fs::create_directories(to, ec) || fs::is_directory(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec);
         ok && !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path target = fs::path(to) / fs::relative(it->path(), from);
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(status)) {
            fs::create_directories(target, ec);
            if (!ec)
                fs::permissions(target, status.permissions(), ec);
        } else if (fs::is_regular_file(status)) {
            ok = copyFileKeepingAttributes(it->path().string(), target.string());
        }
    }
    return ok && !ec ? 0 : kCopyWriteFailed;
}

int runSecondStage(const SecondStage& stage, platform::ProcessRunner& runner, const Sleeper& sleep)
{
    sleep(kOldProgramsGrace);
    int result = copyFolderContents(stage.sourceFolder, stage.installFolder);
    if (result != 0)
        std::fprintf(stderr, "copying %s into %s failed\n", stage.sourceFolder.c_str(),
                     stage.installFolder.c_str());

    const std::string script = stage.installFolder + kPostScriptName;
    std::error_code ec;
    if (fs::is_regular_file(script, ec)) {
        platform::StartOptions inInstallFolder;
        inInstallFolder.workingFolder = stage.installFolder;
        const int code = runner.run({"/bin/sh", script}, inInstallFolder).exitCode;
        result += code < 0 ? kScriptNotStarted : code;
    }

    // The running program's own file goes too; its text stays mapped until we exit.
    const std::vector<std::string> downloaded = {stage.packageFile, stage.sourceFolder};
    for (const std::string& path : downloaded)
        fs::remove_all(path, ec);
    return std::min(result, 255);
}
