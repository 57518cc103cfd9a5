#pragma once

#include "ProcessRunner.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline constexpr const char* kUpdaterFileName = "Patchwell";
inline constexpr const char* kPostScriptName = "post.sh";
// Elevation goes through polkit; an absolute path keeps PATH out of the decision.
inline constexpr const char* kElevator = "/usr/bin/pkexec";

// Install-request results, as a sender of the request sees them.
enum InstallResult : int { kInstallStarted = 1, kInstallNotSecondStage = 2, kInstallNothingDownloaded = 3 };

// The elevated second stage: the unpacked package's own updater in mode 1.
std::vector<std::string> secondStageCommand(const std::string& unpackFolder, const std::string& version,
                                            const std::string& family, const std::string& installFolder);

// Writes beside the target and renames over it, keeping permissions and modification time.
bool copyFileKeepingAttributes(const std::string& from, const std::string& to);

// Puts the installation's own updater into an unpacked package that came without one.
bool copyUpdaterFiles(const std::string& installFolder, const std::string& unpackFolder);

// Copies the contents of from/ into to/: sub-folders (empty ones too), overwriting, keeping
// permissions and modification times. Links are skipped. 0 on success; 4 when from/ is
// missing, 5 when something could not be written (the codes of the copy tool it replaces).
int copyFolderContents(const std::string& from, const std::string& to);

struct SecondStage {
    std::string sourceFolder;  // the unpack folder, where this program runs from
    std::string installFolder; // ends with '/'
    std::string packageFile;
};

// Waits for the old programs to end, copies the package in, runs the installation's post
// script if there is one, removes the downloaded files. The exit code: the copy's code
// plus the script's, capped at 255 so a failure never wraps round to success.
int runSecondStage(const SecondStage& stage, platform::ProcessRunner& runner, const Sleeper& sleep);
