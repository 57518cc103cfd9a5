#include "Installer.h"

#include "Package.h"
#include "ProcessStart.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace patchwell {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kOldProgramsGrace{10000};
constexpr int kCopySourceMissing = 4;
constexpr int kCopyWriteFailed = 5;
constexpr int kScriptNotStarted = 127;
constexpr const char* kPrivateCopyName = "package.zip";
constexpr const char* kPrivateFilesName = "files/";

// Clears the bits a package must not bring into the installation; mode 06777, for example, ends up
// as 0755.
fs::perms safePermissions(fs::perms perms)
{
    return perms & ~fs::perms(kUnsafeModeBits);
}

// Goes on after short writes and interrupted calls; a size of zero succeeds without writing.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies a regular file (not a link) into a new file only we can write; what is checked and
// unpacked afterwards is this copy, which its old owner can no longer change.
bool copyIntoPrivateFile(const std::string& from, const std::string& to)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then tested on the open
    // descriptor, so it is the very file that will be read.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    // O_EXCL insists on creating the file, so an existing one is not reused. For anything but a
    // regular file out stays -1 and the copy loop is skipped.
    const int out = ok ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    ok = out >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero is the end of the file and means success; a negative count is a read error.
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer, static_cast<size_t>(n));
    }
    // An error that shows up at closing also makes the copy fail.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    ::close(in);
    return ok;
}

// Under pkexec, a name in a folder the user can change may be turned to point anywhere, so
// the download is removed by a child that has only the rights of the user who asked.
void removeWithCallersRights(const std::string& path)
{
    const char* caller = std::getenv("PKEXEC_UID");
    if (caller == nullptr || ::geteuid() != 0) {
        ::unlink(path.c_str());
        return;
    }
    const passwd* user = ::getpwuid(static_cast<uid_t>(std::strtoul(caller, nullptr, 10)));
    if (user == nullptr)
        return;
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    // Changing the user cannot be undone, so it happens in a child and this process keeps its
    // rights for the work that remains.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The user id goes last, because without root the groups could no longer be changed. If
        // one step fails, nothing is unlinked. _exit() keeps the child from flushing output
        // buffers it shares with the parent.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
        ::_exit(dropped && ::unlink(path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    // Skipped when fork() failed. The child's status is not used: a download that stays behind
    // does not change the result.
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The package as a tree in a fresh 0700 folder of ours; empty when it must not be installed.
std::string verifiedPackageTree(const SecondStage& stage, const std::string& privateFolder)
{
    const std::string copy = privateFolder + kPrivateCopyName;
    if (!copyIntoPrivateFile(stage.packageFile, copy)) {
        std::fprintf(stderr, "cannot read the package %s\n", stage.packageFile.c_str());
        return {};
    }
    if (!packageMatchesChecksum(copy, stage.checksum)) {
        std::fprintf(stderr, "the package does not match its checksum\n");
        return {};
    }
    const std::string tree = privateFolder + kPrivateFilesName;
    if (::mkdir(tree.c_str(), 0700) != 0)
        return {};
    if (const UnpackResult unpacked = unpackPackage(copy, tree); unpacked != UnpackResult::Ok) {
        std::fprintf(stderr, "the package cannot be unpacked (%d)\n", static_cast<int>(unpacked));
        return {};
    }
    return tree;
}

} // namespace

// A running or half-copied file is never left in place of the old one.
bool copyFileKeepingAttributes(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // Staging lies in the target's own folder, so the final rename stays within one file system
    // and swaps the file in a single step.
    const fs::path staging = to + ".patchwell-new";
    // Clears a leftover of an earlier run; if the name is a link, the link itself goes and not
    // what it points to.
    fs::remove(staging, ec);
    if (!fs::copy_file(from, staging, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::permissions(staging, safePermissions(fs::status(from, ec).permissions()), ec);
    if (!ec)
        fs::last_write_time(staging, fs::last_write_time(from, ec), ec);
    // The rename comes after permissions and time are set, so the new file appears under its real
    // name complete.
    if (!ec)
        fs::rename(staging, to, ec);
    if (ec)
        fs::remove(staging, ec);
    return !ec;
}

std::string installedUpdater()
{
    return platform::executableDirectory() + kUpdaterFileName;
}

bool copyUpdaterFiles(const std::string& installFolder, const std::string& unpackFolder)
{
    // The libraries the updater needs come with the system, so the program is all there is.
    return copyFileKeepingAttributes(installFolder + kUpdaterFileName, unpackFolder + kUpdaterFileName);
}

std::vector<std::string> secondStageCommand(const std::string& version, const std::string& family,
                                            const std::string& installFolder, const std::string& packageFile,
                                            const std::string& checksum)
{
    const char* standIn = std::getenv(kElevatorVariable);
    const std::string elevator = standIn && standIn[0] == '/' ? standIn : kElevator;
    return {elevator, installedUpdater(), "1", "0", version, family, installFolder, packageFile, checksum};
}

int copyFolderContents(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return kCopySourceMissing;
    // create_directories() returns false for a folder that already exists, hence the second test.
    bool ok = fs::create_directories(to, ec) || fs::is_directory(to, ec);
    // A folder is visited before its contents, so the target folder is there when its files
    // arrive. The first failure ends the loop, and what was copied until then stays.
    for (auto it = fs::recursive_directory_iterator(from, ec);
         ok && !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path target = fs::path(to) / fs::relative(it->path(), from);
        // Looks at the entry itself, so a link is seen as a link and matches neither branch below.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(status)) {
            fs::create_directories(target, ec);
            if (!ec)
                fs::permissions(target, safePermissions(status.permissions()), ec);
        } else if (fs::is_regular_file(status)) {
            ok = copyFileKeepingAttributes(it->path().string(), target.string());
        }
    }
    return ok && !ec ? 0 : kCopyWriteFailed;
}

int runSecondStage(const SecondStage& stage, platform::ProcessRunner& runner, const Sleeper& sleep)
{
    sleep(kOldProgramsGrace);
    std::string folderTemplate = stage.privateParent + "patchwell-XXXXXX";
    if (::mkdtemp(folderTemplate.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a private folder in %s\n", stage.privateParent.c_str());
        return kCopySourceMissing;
    }
    const std::string privateFolder = folderTemplate + "/";
    const std::string tree = verifiedPackageTree(stage, privateFolder);
    int result = kCopySourceMissing;
    if (!tree.empty() && installedByPackage(stage.installFolder, stage.dpkgInfoFolder)) {
        const std::string deb = debianPackageIn(tree);
        if (deb.empty())
            std::fprintf(stderr, "the package holds no %s .deb for this installation\n", kDebianPackageName);
        else
            result = installDebianPackage(deb, runner);
    } else if (!tree.empty()) {
        result = copyFolderContents(tree, stage.installFolder);
        if (result != 0)
            std::fprintf(stderr, "copying the package into %s failed\n", stage.installFolder.c_str());
        const std::string script = stage.installFolder + kPostScriptName;
        std::error_code ec;
        if (fs::is_regular_file(script, ec)) {
            platform::StartOptions inInstallFolder;
            inInstallFolder.workingFolder = stage.installFolder;
            const int code = runner.run({"/bin/sh", script}, inInstallFolder).exitCode;
            result += code < 0 ? kScriptNotStarted : code;
        }
    }
    std::error_code ec;
    fs::remove_all(privateFolder, ec);
    removeWithCallersRights(stage.packageFile);
    return std::min(result, 255);
}

} // namespace patchwell
