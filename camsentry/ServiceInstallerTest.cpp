#include "ServiceInstaller.h"

#include "ProcessRunner.h"
#include "TestFakes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace camsentry {
namespace {

const std::string kUnit = "TaFrameServerLumoService.service";

class FakeRunner : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>& argv) override
    {
        std::string command;
        for (const std::string& arg : argv) {
            command += (command.empty() ? "" : " ") + arg;
        }
        calls.push_back(command);
        auto scripted = answers.find(command);
        if (scripted == answers.end() || scripted->second.empty()) {
            return {true, 0, ""};
        }
        ProcessResult result = scripted->second.front();
        if (scripted->second.size() > 1) {
            scripted->second.pop_front();
        }
        return result;
    }

    // Answers for a command, in turn; the last one repeats.
    std::map<std::string, std::deque<ProcessResult>> answers;
    std::vector<std::string> calls;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string makeTempDir()
{
    char pattern[] = "/tmp/camsentry-units-XXXXXX";
    return ::mkdtemp(pattern);
}

struct InstallerFixture : ::testing::Test {
    ~InstallerFixture() override { std::system(("rm -rf '" + root + "'").c_str()); }

    bool unitExists()
    {
        struct stat st {};
        return ::lstat(installer.unitPath().c_str(), &st) == 0;
    }

    std::string root = makeTempDir();
    std::string unitDirectory = root + "/config/systemd/user";
    FakeRunner runner;
    RecordingConsole console;
    int sleeps = 0;
    ServiceInstaller installer{runner, console, unitDirectory, [this](int) { ++sleeps; }};
};

TEST_F(InstallerFixture, InstallWritesAndEnablesTheUserUnit)
{
    EXPECT_TRUE(installer.install("/opt/tavrin lumo/CamSentry"));

    EXPECT_EQ(console.outText(), "TaFrameServerLumoService installed.\n");
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{"systemctl --user show-environment", "systemctl --user daemon-reload",
                                        "systemctl --user enable " + kUnit}));
    EXPECT_EQ(installer.unitPath(), unitDirectory + "/" + kUnit);
    EXPECT_EQ(readFile(installer.unitPath()), "[Unit]\n"
                                              "Description=TaFrameServerLumoService\n"
                                              "\n"
                                              "[Service]\n"
                                              "Type=simple\n"
                                              "ExecStart=\"/opt/tavrin lumo/CamSentry\"\n"
                                              "\n"
                                              "[Install]\n"
                                              "WantedBy=default.target\n");
}

TEST_F(InstallerFixture, InstallReportsEachFailureAndLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::string command; // scripted to fail, empty for none
        std::string programPath;
        bool unitBefore;
        std::string line;
    };
    const Case cases[] = {
        {"no user manager", "systemctl --user show-environment", "/x/CamSentry", false,
         "OpenSCManager failed - Failed to connect to bus: No medium found (0x1)\n"},
        {"enable refused", "systemctl --user enable " + kUnit, "/x/CamSentry", false,
         "CreateService failed - Failed to connect to bus: No medium found (0x1)\n"},
        {"already installed", "", "/x/CamSentry", true, "CreateService failed - File exists (0x11)\n"},
        {"own path unknown", "", "", false, "Unable to install TaFrameServerLumoService - gone (0x2)\n"},
        {"path with a line break", "", "/x/Cam\nSentry", false,
         "Unable to install TaFrameServerLumoService - Invalid program path (0x16)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner caseRunner;
        RecordingConsole caseConsole;
        ServiceInstaller caseInstaller(caseRunner, caseConsole, unitDirectory, [](int) {});
        if (!c.command.empty()) {
            caseRunner.answers[c.command] = {{true, 1, "Failed to connect to bus: No medium found\n"}};
        }
        if (c.unitBefore) {
            ASSERT_TRUE(installer.install("/x/CamSentry"));
        }

        EXPECT_FALSE(caseInstaller.install(c.programPath, "gone (0x2)"));

        EXPECT_EQ(caseConsole.outText(), c.line);
        struct stat st {};
        EXPECT_EQ(::lstat(caseInstaller.unitPath().c_str(), &st) == 0, c.unitBefore);
        ::unlink(caseInstaller.unitPath().c_str());
    }
}

TEST_F(InstallerFixture, RemoveStopsARunningUnitThenDisablesAndDeletesIt)
{
    ASSERT_TRUE(installer.install("/x/CamSentry"));
    runner.calls.clear();
    runner.answers["systemctl --user is-active " + kUnit] = {{true, 0, "active\n"},
                                                             {true, 3, "deactivating\n"},
                                                             {true, 3, "deactivating\n"},
                                                             {true, 3, "inactive\n"}};

    EXPECT_TRUE(installer.remove());

    EXPECT_EQ(console.outText().substr(console.outText().find("installed.\n") + 11),
              "Stopping TaFrameServerLumoService...\n"
              "TaFrameServerLumoService stopped.\n"
              "TaFrameServerLumoService removed.\n");
    EXPECT_EQ(sleeps, 2);
    EXPECT_FALSE(unitExists());
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{
                  "systemctl --user show-environment", "systemctl --user is-active " + kUnit,
                  "systemctl --user stop --no-block " + kUnit, "systemctl --user is-active " + kUnit,
                  "systemctl --user is-active " + kUnit, "systemctl --user is-active " + kUnit,
                  "systemctl --user disable " + kUnit, "systemctl --user daemon-reload"}));
}

TEST_F(InstallerFixture, RemoveOutcomes)
{
    struct Case {
        const char* name;
        bool installed;
        std::vector<std::string> stillActive; // is-active answers after the stop
        std::string failing;                  // command scripted to fail
        std::string lines;
        bool removed;
    };
    const std::string disable = "systemctl --user disable " + kUnit;
    const Case cases[] = {
        {"not installed", false, {}, "", "OpenService failed - No such file or directory (0x2)\n", false},
        {"not running", true, {}, "", "TaFrameServerLumoService removed.\n", true},
        {"disable refused", true, {}, disable, "DeleteService failed - Access denied (0x1)\n", false},
        {"never stops",
         true,
         {"deactivating"},
         "",
         "Stopping TaFrameServerLumoService." + std::string(ServiceInstaller::kMaxStopPolls, '.') +
             "\nTaFrameServerLumoService failed to stop.\nTaFrameServerLumoService removed.\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner caseRunner;
        RecordingConsole caseConsole;
        ServiceInstaller caseInstaller(caseRunner, caseConsole, unitDirectory, [](int) {});
        if (c.installed) {
            ASSERT_TRUE(installer.install("/x/CamSentry"));
        }
        std::deque<ProcessResult> states = {{true, 3, "inactive\n"}};
        if (!c.stillActive.empty()) {
            states = {{true, 0, "active\n"}};
            for (const std::string& state : c.stillActive) {
                states.push_back({true, 3, state + "\n"});
            }
        }
        caseRunner.answers["systemctl --user is-active " + kUnit] = states;
        if (!c.failing.empty()) {
            caseRunner.answers[c.failing] = {{true, 1, "Access denied\n"}};
        }

        EXPECT_EQ(caseInstaller.remove(), c.removed);

        EXPECT_EQ(caseConsole.outText(), c.lines);
        struct stat st {};
        EXPECT_EQ(::lstat(caseInstaller.unitPath().c_str(), &st) == 0, c.installed && !c.removed);
        ::unlink(caseInstaller.unitPath().c_str());
    }
}

TEST(ServiceInstallerTest, UnitFileQuotesAnyProgramPath)
{
    EXPECT_NE(ServiceInstaller::unitText("/a b/100%$x\"y\\z").find("ExecStart=\"/a b/100%%$$x\\\"y\\\\z\"\n"),
              std::string::npos);
}

TEST(ServiceInstallerTest, LongSystemTextsAreLeftOut)
{
    EXPECT_EQ(ServiceInstaller::errorText("Access is denied.", 5), "Access is denied. (0x5)");
    EXPECT_EQ(ServiceInstaller::errorText(std::string(242, 'e'), 5), std::string(242, 'e') + " (0x5)");
    EXPECT_EQ(ServiceInstaller::errorText(std::string(243, 'e'), 0x424), " (0x424)");
}

TEST(ServiceInstallerTest, SystemdAcceptsTheUnitFile)
{
    const int found = std::system("command -v systemd-analyze >/dev/null 2>&1");
    if (found != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    char pattern[] = "/tmp/camsentry verify-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    // A program path with the characters that need quoting in a unit file.
    const std::string program = dir + "/Cam Sentry%1";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nexit 0\n";
    }
    ::chmod(program.c_str(), 0755);
    const std::string unit = dir + "/" + kUnit;
    {
        std::ofstream out(unit);
        out << ServiceInstaller::unitText(program);
    }
    PosixProcessRunner runner;
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const ProcessResult result = runner.run({"systemd-analyze", "--user", "verify", unit});
    std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find(kUnit), std::string::npos) << result.output;
}

} // namespace
} // namespace camsentry
