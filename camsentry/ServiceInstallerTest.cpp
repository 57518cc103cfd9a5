/*
 * Checks the installer against a scripted process runner and a recording console, with unit files
 * written to a real temporary directory. The fixture tests compare three things: the printed
 * lines, the exact systemctl commands in order, and whether the unit file is left on disk. The
 * table tests build a fresh runner, console and installer for each case but share the fixture's
 * unit directory, so each case deletes its unit file at the end. The last test hands a generated
 * unit to the real systemd-analyze when it is installed.
 */
#include "ServiceInstaller.h"

#include "FakeProcessRunner.h"
#include "TestFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace camsentry {
namespace {

// Written out in full, so a change to the unit name the installer uses makes these tests fail.
const std::string kUnit = "TaFrameServerLumoService.service";

using platform::ProcessResult;

// A file that can't be opened reads as an empty string, so a missing unit shows up as a failed
// comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Member order matters: unitDirectory is built from root, and installer keeps references to runner
// and console, so it comes after them. The sleep function only counts its calls, so no test waits
// for real.
struct InstallerFixture : ::testing::Test {
    bool unitExists()
    {
        struct stat st {};
        return ::lstat(installer.unitPath().c_str(), &st) == 0;
    }

    platform::test::TempDir root{"camsentry-units"};
    std::string unitDirectory = root.file("config/systemd/user");
    platform::FakeProcessRunner runner;
    RecordingConsole console;
    int sleeps = 0;
    ServiceInstaller installer{runner, console, unitDirectory, [this](int) { ++sleeps; }};
};

TEST_F(InstallerFixture, InstallWritesAndEnablesTheUserUnit)
{
    // The space in the path shows that ExecStart keeps it as one quoted word.
    EXPECT_TRUE(installer.install("/opt/tavrin lumo/CamSentry"));

    EXPECT_EQ(console.outText(), "TaFrameServerLumoService installed.\n");
    // The manager is asked first, and the reload comes before enable, which needs the manager to
    // know the new file.
    EXPECT_EQ(runner.commandLines(),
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
    // The codes are hexadecimal: the scripted exit code 1 is 0x1, EEXIST (17) is 0x11 and EINVAL
    // (22) is 0x16. The first two cases print the same reason under different steps, which shows
    // where the installation ended.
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
        platform::FakeProcessRunner caseRunner;
        RecordingConsole caseConsole;
        ServiceInstaller caseInstaller(caseRunner, caseConsole, unitDirectory, [](int) {});
        if (!c.command.empty()) {
            caseRunner.answers[c.command] = {{true, 1, "Failed to connect to bus: No medium found\n"}};
        }
        if (c.unitBefore) {
            // The fixture's installer puts the file into the shared directory, so caseInstaller
            // finds it there while caseConsole holds only its own lines.
            ASSERT_TRUE(installer.install("/x/CamSentry"));
        }

        // The path error is passed in each case but should be printed only where the program path
        // is empty.
        EXPECT_FALSE(caseInstaller.install(c.programPath, "gone (0x2)"));

        EXPECT_EQ(caseConsole.outText(), c.line);
        struct stat st {};
        // The file must be there afterwards only if it was there before. In "enable refused" it
        // has been written by then, so this also checks the clean-up.
        EXPECT_EQ(::lstat(caseInstaller.unitPath().c_str(), &st) == 0, c.unitBefore);
        ::unlink(caseInstaller.unitPath().c_str());
    }
}

TEST_F(InstallerFixture, RemoveStopsARunningUnitThenDisablesAndDeletesIt)
{
    ASSERT_TRUE(installer.install("/x/CamSentry"));
    // Drops the commands install() ran, so the list below holds only those of remove().
    runner.ran.clear();
    // The first answer is the state before the stop and the second the one right after it. Each
    // later answer follows one sleep: "deactivating" after the first and "inactive" after the
    // second, hence two sleeps.
    runner.answers["systemctl --user is-active " + kUnit] = {{true, 0, "active\n"},
                                                             {true, 3, "deactivating\n"},
                                                             {true, 3, "deactivating\n"},
                                                             {true, 3, "inactive\n"}};

    EXPECT_TRUE(installer.remove());

    // Skips install's line; "installed.\n" is 11 characters long. Of the three dots, one belongs
    // to the "Stopping" text and two come from the polls.
    EXPECT_EQ(console.outText().substr(console.outText().find("installed.\n") + 11),
              "Stopping TaFrameServerLumoService...\n"
              "TaFrameServerLumoService stopped.\n"
              "TaFrameServerLumoService removed.\n");
    EXPECT_EQ(sleeps, 2);
    EXPECT_FALSE(unitExists());
    EXPECT_EQ(runner.commandLines(),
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
    // "not running" gets no "Stopping" line because its first state is already inactive. "never
    // stops" prints one dot with the text and one for each of the 120 polls, and the unit is
    // removed all the same.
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
        platform::FakeProcessRunner caseRunner;
        RecordingConsole caseConsole;
        ServiceInstaller caseInstaller(caseRunner, caseConsole, unitDirectory, [](int) {});
        if (c.installed) {
            ASSERT_TRUE(installer.install("/x/CamSentry"));
        }
        // systemctl is-active exits with 3 for an inactive unit, so this also shows that the state
        // is taken from the text and not from the exit code.
        std::deque<ProcessResult> states = {{true, 3, "inactive\n"}};
        if (!c.stillActive.empty()) {
            // "active" answers the query before the stop; the case's own states answer the ones
            // after it.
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
        // Only a refused removal of an installed unit leaves the file: with installed true and
        // removed false this expects it to exist, otherwise not.
        EXPECT_EQ(::lstat(caseInstaller.unitPath().c_str(), &st) == 0, c.installed && !c.removed);
        ::unlink(caseInstaller.unitPath().c_str());
    }
}

TEST(ServiceInstallerTest, UnitFileQuotesAnyProgramPath)
{
    // In the expected line % becomes %%, $ becomes $$, and the quote and the backslash each gain a
    // backslash, while the space stays as it is inside the quotes.
    EXPECT_NE(ServiceInstaller::unitText("/a b/100%$x\"y\\z").find("ExecStart=\"/a b/100%%$$x\\\"y\\\\z\"\n"),
              std::string::npos);
}

TEST(ServiceInstallerTest, LongSystemTextsAreLeftOut)
{
    EXPECT_EQ(ServiceInstaller::errorText("Access is denied.", 5), "Access is denied. (0x5)");
    // 242 is the longest text kept (256 - 14); one character more and only the code remains, with
    // its leading space.
    EXPECT_EQ(ServiceInstaller::errorText(std::string(242, 'e'), 5), std::string(242, 'e') + " (0x5)");
    EXPECT_EQ(ServiceInstaller::errorText(std::string(243, 'e'), 0x424), " (0x424)");
}

TEST(ServiceInstallerTest, SystemdAcceptsTheUnitFile)
{
    // The shell's "command -v" gives a non-zero status when the tool is missing, and the test is
    // then skipped, not failed.
    const int found = std::system("command -v systemd-analyze >/dev/null 2>&1");
    if (found != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    const platform::test::TempDir dir("camsentry verify");
    const platform::test::ScopedRuntimeDir runtime;
    // A program path with the characters that need quoting in a unit file.
    const std::string program = dir.file("Cam Sentry%1");
    {
        std::ofstream script(program);
        // The verifier checks that the ExecStart program exists and can be executed, so a small
        // script stands at that path. If the % in its name weren't doubled, systemd would look for
        // another path.
        script << "#!/bin/sh\nexit 0\n";
    }
    ::chmod(program.c_str(), 0755);
    const std::string unit = dir.file(kUnit);
    {
        std::ofstream out(unit);
        out << ServiceInstaller::unitText(program);
    }
    platform::StartOptions capture;
    capture.output = platform::StartOptions::Output::Capture;
    const ProcessResult result =
        platform::PosixProcessRunner().run({"systemd-analyze", "--user", "verify", unit}, capture);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // A warning may leave the exit code at 0, so the output must not mention the unit either.
    EXPECT_EQ(result.output.find(kUnit), std::string::npos) << result.output;
}

} // namespace
} // namespace camsentry
