/*
 * Runs parseLaunchOptions on a table of command lines and compares all four result fields. Every
 * case is a test of its own, and its arguments follow a program path, which must have no effect.
 */
#include "LaunchOptions.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Expected commands are mostly written in decimal, while the parser's table uses hexadecimal:
// "/openhidewin0100" stores 0x0100, expected here as 256.
struct Case {
    QStringList arguments;
    bool showWindow;
    int hideWinCommand;
    int openSettingsCommand;
    bool startedBySwitch;
};

class LaunchOptionsTest : public testing::TestWithParam<Case> {};

TEST_P(LaunchOptionsTest, ReadsTheSwitchTable)
{
    const Case& c = GetParam();
    QStringList arguments{QStringLiteral("/opt/tavrinlumo/TavrinLumo")};
    arguments += c.arguments;
    const LaunchOptions options = parseLaunchOptions(arguments);
    EXPECT_EQ(c.showWindow, options.showWindow);
    EXPECT_EQ(c.hideWinCommand, options.hideWinCommand);
    EXPECT_EQ(c.openSettingsCommand, options.openSettingsCommand);
    EXPECT_EQ(c.startedBySwitch, options.startedBySwitch);
}

// The empty first case fixes the defaults, and an unknown argument must give exactly the same
// result: window shown, both commands 0, not started by a switch. Together with
// "/openhidewin0010", "-s" may come first or last: startedBySwitch is true either way, because no
// switch sets it back to false.
INSTANTIATE_TEST_SUITE_P(
    Switches, LaunchOptionsTest,
    testing::Values(
        Case{{}, true, 0, 0, false}, Case{{"-s"}, false, 0, 0, false},
        Case{{"/openhidewin"}, false, 0, 0, true}, Case{{" /openhidepassoobe"}, false, 0, 0, true},
        Case{{"/openhidepassoobe"}, true, 0, 0, false}, Case{{"/openhidewin0001"}, false, 1, 0, true},
        Case{{"/openhidewin0002"}, false, 2, 0, true}, Case{{"/openhidewin0020"}, false, 32, 0, true},
        Case{{"/openhidewin0100"}, false, 256, 0, true}, Case{{"/openhidewin0200"}, false, 512, 0, true},
        Case{{"/openhidewin1000"}, false, 4096, 0, true}, Case{{"/openhidewin2000"}, false, 8192, 0, true},
        Case{{"/openhidewin4001"}, false, 0x0111, 0, true},
        Case{{"/openhidewin4002"}, false, 0x0222, 0, true},
        // The leading blank is part of these switches.
        Case{{" /openhidewin4000"}, false, 16384, 0, true}, Case{{"/openhidewin4000"}, true, 0, 0, false},
        Case{{" /openhidewin8000"}, false, 32768, 0, true}, Case{{"/openhidewin8000"}, true, 0, 0, false},
        Case{{"/openhidewin4003"}, false, 0, 1, true}, Case{{"/openhidewin4004"}, false, 0, 2, true},
        Case{{"/openhidewin4005"}, false, 0, 16, true}, Case{{"/openhidewin4006"}, false, 0, 32, true},
        // Compared exactly: case and trailing blanks matter.
        Case{{"/OPENHIDEWIN"}, true, 0, 0, false}, Case{{"/openhidewin "}, true, 0, 0, false},
        // In either order.
        Case{{"/openhidewin0010", "-s"}, false, 16, 0, true},
        Case{{"-s", "/openhidewin0010"}, false, 16, 0, true},
        // A later command overwrites an earlier one.
        Case{{"/openhidewin0001", "/openhidewin0002"}, false, 2, 0, true}));

} // namespace
} // namespace shell
