/*
 * Runs the parser over a table of argument lists and compares the usage text as a whole. The
 * parser is a pure function of its arguments, so the rows need no set-up and do not depend on each
 * other.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace camsentry {
namespace {

TEST(CommandLineTest, PicksModeAndPipe)
{
    using Mode = CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::string pipe;
    };
    // In {"-pipe", "first"} the switch sits at index 0, which is tested only for a mode; the pipe
    // search starts at index 1 and finds nothing.
    const Case cases[] = {
        {{}, Mode::Service, ""},
        {{"-install"}, Mode::Install, ""},
        {{"/INSTALL"}, Mode::Install, ""},
        {{"-Remove"}, Mode::Remove, ""},
        {{"-debug"}, Mode::Debug, ""},
        {{"/debug", "x", "-pipe", "mine"}, Mode::Debug, "mine"},
        {{"-debug", "/PIPE", "\\\\.\\pipe\\other"}, Mode::Debug, "\\\\.\\pipe\\other"},
        {{"-debug", "-pipe"}, Mode::Debug, ""},  // the option without a name changes nothing
        {{"-pipe", "first"}, Mode::Service, ""}, // only after the first argument
        {{"-whatever", "-pipe", "p"}, Mode::Service, "p"},
        {{"install"}, Mode::Service, ""},
        {{"-installed"}, Mode::Service, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        // These checks do not end the test, so the printed arguments tell which row failed.
        EXPECT_EQ(line.mode, c.mode) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.pipeName, c.pipe) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, UsageNamesTheThreeSwitches)
{
    EXPECT_EQ(usageText(), "TaFsLumo -install          to install the service\n"
                           "TaFsLumo -remove           to remove the service\n"
                           "TaFsLumo -debug <params>   to run as a console app for debugging\n"
                           "\nStartServiceCtrlDispatcher being called.\n"
                           "This may take several seconds.  Please wait.\n");
}

} // namespace
} // namespace camsentry
