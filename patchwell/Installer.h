#pragma once

#include "DebianPackage.h"
#include "ProcessRunner.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace patchwell {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline constexpr const char* kUpdaterFileName = "Patchwell";
inline constexpr const char* kPostScriptName = "post.sh";
// Elevation goes through polkit; an absolute path keeps PATH out of the decision.
inline constexpr const char* kElevator = "/usr/bin/pkexec";
// Names a stand-in for pkexec where no polkit authority runs (a test, a bare session). It is read
// by the unprivileged first stage, so it can run nothing with more rights than the user has.
inline constexpr const char* kElevatorVariable = "TAVRIN_UPDATER_ELEVATOR";
// The installed updater, the one program the polkit action lets run as root: the updater of
// the running program's folder, wherever the installation put it.
std::string installedUpdater();
// Where the elevated side makes its private working folder.
inline constexpr const char* kPrivateParent = "/var/tmp/";

// Install-request results, as a sender of the request sees them.
enum InstallResult : int { kInstallStarted = 1, kInstallNotSecondStage = 2, kInstallNothingDownloaded = 3 };

// The elevated second stage: the installed updater in mode 1, told which download to install
// and the digest it must have. Nothing the user can write is run as root. The elevator is
// kElevator, or the absolute path in kElevatorVariable.
std::vector<std::string> secondStageCommand(const std::string& version, const std::string& family,
                                            const std::string& installFolder, const std::string& packageFile,
                                            const std::string& checksum);

// Writes beside the target and renames over it, keeping modification time and permissions
// (less set-id bits and write access for others).
bool copyFileKeepingAttributes(const std::string& from, const std::string& to);

// Puts the installation's own updater into an unpacked package that came without one.
bool copyUpdaterFiles(const std::string& installFolder, const std::string& unpackFolder);

// Copies the contents of from/ into to/: sub-folders (empty ones too), overwriting, keeping
// permissions (as above) and modification times. Links are skipped. 0 on success; 4 when
// from/ is missing, 5 when something could not be written (the codes of the copy tool it
// replaces).
int copyFolderContents(const std::string& from, const std::string& to);

struct SecondStage {
    std::string packageFile;   // the first stage's download, in a folder its user can write
    std::string checksum;      // SHA-256 from the version answer
    std::string installFolder; // ends with '/'
    std::string privateParent; // ends with '/'; the private working folder is made in it
    std::string dpkgInfoFolder = kDpkgInfoFolder;
};

// Waits for the old programs to end, copies the package into a fresh private folder, checks
// its digest there and unpacks it there, copies it over the installation, runs the
// installation's post script if there is one, and removes the package. An installation dpkg
// owns is not copied over: the package's .deb is installed through apt-get instead, whose exit
// code is the result. A package that is missing, does not match or cannot be unpacked (or has
// no .deb for a dpkg installation) installs nothing and ends with 4. Otherwise the exit code is
// the copy's code plus the script's, capped at 255 so a failure never wraps round to success.
int runSecondStage(const SecondStage& stage, platform::ProcessRunner& runner, const Sleeper& sleep);

} // namespace patchwell
