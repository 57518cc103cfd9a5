#pragma once

#include <QStringList>

namespace shell {

// What the command line asks of this start.
struct LaunchOptions {
    bool showWindow = true;
    int hideWinCommand = 0;
    int openSettingsCommand = 0;
    bool startedBySwitch = false;
};

// Reads every argument (the program path included) left to right: each is compared exactly,
// case-sensitively and untrimmed with the known switches, so a later switch overwrites an
// earlier one and anything else is ignored.
LaunchOptions parseLaunchOptions(const QStringList& arguments);

} // namespace shell
