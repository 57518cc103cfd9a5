/*
 * Turns the program into a systemd user unit and back, by writing or deleting one unit file and
 * running systemctl --user through the given ProcessRunner. install() and remove() first check
 * that the user's manager answers. Apart from an unusable program path, a failure that ends either
 * of them is printed through failed(), whose false becomes the result. The order of steps matters:
 * the manager reloads after the file appears and before enable, and disable runs while the file is
 * still there.
 */
#include "ServiceInstaller.h"

#include "CommandLine.h"
#include "ProcessRunner.h"
#include "ServicePorts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace camsentry {

namespace {

const std::string kUnitFile = std::string(kServiceName) + ".service";

// systemctl's answers are read, never shown, and it gets no input.
platform::ProcessResult runCapturing(platform::ProcessRunner& runner, const std::vector<std::string>& argv)
{
    platform::StartOptions options;
    options.output = platform::StartOptions::Output::Capture;
    options.inputFd = -1;
    return runner.run(argv, options);
}
// Longest system text shown with an error, as a 256-character buffer with 14 to spare holds.
constexpr size_t kMaxErrorText = 256 - 14;

std::string errnoError(int error)
{
    return ServiceInstaller::errorText(std::strerror(error), error);
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // For " active\n" the first kept character is at 1 and the last at 6, so the length is 6 - 1 +
    // 1 = 6.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The last line a tool printed.
std::string lastLine(const std::string& output)
{
    const std::string text = trimmed(output);
    const size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : trimmed(text.substr(newline + 1));
}

// A path as one double-quoted word of an ExecStart line.
bool quoteExecPath(const std::string& path, std::string* quoted)
{
    std::string result = "\"";
    for (char c : path) {
        // A control character such as a line break would end or garble the ExecStart line, so the
        // path is refused and `quoted` stays untouched.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
        // Backslash and quote are escaped for the double-quoted word; % and $ are doubled because
        // systemd would otherwise expand them as specifiers and variables.
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        case '%':
            result += "%%";
            break;
        case '$':
            result += "$$";
            break;
        default:
            result += c;
        }
    }
    *quoted = result + "\"";
    return true;
}

bool makeDirectories(const std::string& path)
{
    // Creates each parent in turn: "/home/u/.config" tries "/home", "/home/u", then the whole
    // path, where find() gives npos and substr() takes everything. Starting at 1 skips the empty
    // prefix before the leading slash. EEXIST counts as done, and on failure mkdir's errno is left
    // for the caller.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

bool writeFile(const std::string& path, const std::string& content, int* error)
{
    // The content goes to a neighbour file first and is renamed into place, so the unit path never
    // shows a half-written file. Mode "x" refuses a temporary that already exists.
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wx");
    if (!file) {
        *error = errno;
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose() writes out what is still buffered, so a full disk may show up only here; its result
    // counts as much as fwrite's.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = errno ? errno : EIO;
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

ServiceInstaller::ServiceInstaller(platform::ProcessRunner& runner, Console& console,
                                   std::string unitDirectory, Sleep sleep)
    : m_runner(runner), m_console(console), m_unitDirectory(std::move(unitDirectory)),
      m_sleep(std::move(sleep))
{
}

std::string ServiceInstaller::unitPath() const
{
    return m_unitDirectory + "/" + kUnitFile;
}

std::string ServiceInstaller::userUnitDirectory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one falls back to HOME.
    if (config && config[0] == '/') {
        return std::string(config) + "/systemd/user";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/systemd/user";
}

std::string ServiceInstaller::errorText(const std::string& text, int code)
{
    char number[16];
    std::snprintf(number, sizeof(number), "0x%x", static_cast<unsigned>(code));
    // Text of up to 242 characters is kept; at 243 it is dropped whole, not cut, leaving only the
    // code, as in " (0x424)".
    return (text.size() > kMaxErrorText ? std::string() : text) + " (" + number + ")";
}

std::string ServiceInstaller::unitText(const std::string& programPath)
{
    std::string quoted;
    // The result isn't checked here: install() has already refused a path that can't be quoted.
    quoteExecPath(programPath, &quoted);
    return "[Unit]\n"
           "Description=" +
           std::string(kServiceName) +
           "\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           quoted +
           "\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

ServiceInstaller::Outcome ServiceInstaller::systemctl(std::initializer_list<std::string> arguments)
{
    std::vector<std::string> argv = {"systemctl", "--user"};
    argv.insert(argv.end(), arguments);
    const platform::ProcessResult result = runCapturing(m_runner, argv);
    if (!result.started) {
        // A systemctl that can't be started is reported with the text and code of ENOENT (0x2).
        return {false, errnoError(ENOENT)};
    }
    if (result.exitCode != 0) {
        // Only the last printed line is shown: exit code 1 after "Access denied\n" becomes "Access
        // denied (0x1)".
        return {false, errorText(lastLine(result.output), result.exitCode)};
    }
    return {true, trimmed(result.output)};
}

bool ServiceInstaller::failed(const char* step, const std::string& error)
{
    m_console.out(std::string(step) + " failed - " + error + "\n");
    return false;
}

bool ServiceInstaller::openManager()
{
    // The user's service manager answers: the counterpart of opening the service manager.
    const Outcome manager = systemctl({"show-environment"});
    return manager.ok || failed("OpenSCManager", manager.error);
}

bool ServiceInstaller::install(const std::string& programPath, const std::string& pathError)
{
    std::string quoted;
    if (programPath.empty() || !quoteExecPath(programPath, &quoted)) {
        const std::string reason =
            programPath.empty() ? pathError : errorText("Invalid program path", EINVAL);
        m_console.out("Unable to install " + std::string(kServiceName) + " - " + reason + "\n");
        return false;
    }
    // Asked before the disk is touched, so without a user manager no directory or file is created.
    if (!openManager()) {
        return false;
    }
    const std::string path = unitPath();
    struct stat st {};
    // lstat() doesn't follow links, so even a dangling symlink at the unit path counts as
    // installed and is not replaced.
    if (::lstat(path.c_str(), &st) == 0) {
        return failed("CreateService", errnoError(EEXIST));
    }
    if (!makeDirectories(m_unitDirectory)) {
        return failed("CreateService", errnoError(errno));
    }
    int error = 0;
    if (!writeFile(path, unitText(programPath), &error)) {
        return failed("CreateService", errnoError(error));
    }
    // The manager must read the new file before it is enabled; a failed reload skips enable and
    // goes straight to the clean-up.
    Outcome step = systemctl({"daemon-reload"});
    if (step.ok) {
        step = systemctl({"enable", kUnitFile});
    }
    if (!step.ok) {
        // Leave nothing half-installed behind.
        ::unlink(path.c_str());
        systemctl({"daemon-reload"});
        // `step` still holds the first failure; the outcome of the clean-up reload is dropped.
        return failed("CreateService", step.error);
    }
    m_console.out(std::string(kServiceName) + " installed.\n");
    return true;
}

bool ServiceInstaller::remove()
{
    if (!openManager()) {
        return false;
    }
    const std::string path = unitPath();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return failed("OpenService", errnoError(errno));
    }

    // is-active answers with a non-zero code for every state but active; its text is the state.
    auto state = [this] {
        return trimmed(runCapturing(m_runner, {"systemctl", "--user", "is-active", kUnitFile}).output);
    };
    const std::string initial = state();
    // The stop is only requested here, since --no-block returns before the unit is down; the loop
    // below does the waiting. If the request itself fails, removal goes on without a word about
    // stopping.
    if ((initial == "active" || initial == "activating" || initial == "reloading") &&
        systemctl({"stop", "--no-block", kUnitFile}).ok) {
        m_console.out("Stopping " + std::string(kServiceName) + ".");
        std::string now = state();
        // The state is checked before each sleep, so a unit that is already down costs no wait.
        // One that never stops costs 120 sleeps of a second each, plus the time systemctl takes.
        // "failed" also means it no longer runs.
        for (int poll = 0; poll < kMaxStopPolls && now != "inactive" && now != "failed"; ++poll) {
            m_sleep(1000);
            m_console.out(".");
            now = state();
        }
        if (now == "inactive" || now == "failed") {
            m_console.out("\n" + std::string(kServiceName) + " stopped.\n");
        } else {
            // Giving up on the stop doesn't end the removal: the unit is still disabled and
            // deleted below.
            m_console.out("\n" + std::string(kServiceName) + " failed to stop.\n");
        }
    }

    const Outcome disabled = systemctl({"disable", kUnitFile});
    // A refusal returns with the unit file still in place, so remove() can be run again.
    if (!disabled.ok) {
        return failed("DeleteService", disabled.error);
    }
    if (::unlink(path.c_str()) != 0) {
        return failed("DeleteService", errnoError(errno));
    }
    // Makes the manager forget the deleted file. The unit is already gone, so the outcome doesn't
    // change the result.
    systemctl({"daemon-reload"});
    m_console.out(std::string(kServiceName) + " removed.\n");
    return true;
}

} // namespace camsentry
