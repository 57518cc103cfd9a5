#pragma once

// A program folder that dpkg installed is changed only through the package manager: an update
// package for it carries the new .deb, which the elevated second stage hands to apt-get.

#include "ProcessRunner.h"

#include <string>
#include <vector>

namespace patchwell {

inline constexpr const char* kDebianPackageName = "tavrinlumo";
inline constexpr const char* kDpkgInfoFolder = "/var/lib/dpkg/info/";

// True when dpkg's list of the package's files (in dpkgInfoFolder, ending with '/') holds the
// updater of installFolder (ending with '/').
bool installedByPackage(const std::string& installFolder, const std::string& dpkgInfoFolder);

// The one "tavrinlumo_*.deb" at the top of an unpacked update package; empty when there is none
// or more than one.
std::string debianPackageIn(const std::string& tree);

// Installs the .deb through apt-get, which keeps dpkg's records and runs the package's scripts,
// once dpkg-deb confirms it is our package; downgrades are refused. The exit code of apt-get, or
// 4 when the file is not our package.
int installDebianPackage(const std::string& debFile, platform::ProcessRunner& runner);

} // namespace patchwell
