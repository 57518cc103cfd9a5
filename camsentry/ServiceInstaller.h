#pragma once

// Installs and removes the camera service as a systemd user unit, printing the outcome lines
// of the service's command line.

#include <functional>
#include <string>

namespace platform {
class ProcessRunner;
} // namespace platform

namespace camsentry {

class Console;

class ServiceInstaller {
public:
    using Sleep = std::function<void(int milliseconds)>;

    ServiceInstaller(platform::ProcessRunner& runner, Console& console, std::string unitDirectory,
                     Sleep sleep);

    // Writes and enables the unit that runs `programPath`; an empty path means it could not be
    // read (`pathError` says why). True when installed.
    bool install(const std::string& programPath, const std::string& pathError = {});
    // Stops, disables and deletes the unit. True when removed.
    bool remove();

    std::string unitPath() const;
    static std::string unitText(const std::string& programPath);
    // $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
    static std::string userUnitDirectory();
    // "<text> (0x<code>)"; the text is left out when it is too long to show.
    static std::string errorText(const std::string& text, int code);

    // Polls of a stopping unit before giving up on it.
    static constexpr int kMaxStopPolls = 120;

private:
    struct Outcome {
        bool ok;
        std::string error;
    };
    Outcome systemctl(std::initializer_list<std::string> arguments);
    // Prints "<step> failed - <error>"; always false.
    bool failed(const char* step, const std::string& error);
    bool openManager();

    platform::ProcessRunner& m_runner;
    Console& m_console;
    std::string m_unitDirectory;
    Sleep m_sleep;
};

} // namespace camsentry
