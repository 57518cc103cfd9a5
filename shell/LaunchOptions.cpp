/*
 * Turns the command line into LaunchOptions by looking each argument up in a table of known
 * switches. A match hides the window, and the kind in its row decides which other fields change.
 */
#include "LaunchOptions.h"

namespace shell {
namespace {

enum class Sets { Nothing, SwitchOnly, HideWinCommand, OpenSettingsCommand };

// The value is stored as it stands, not read from the digits in the argument: "/openhidewin4001"
// gives 0x0111. Kinds that set no command leave it unused.
struct Switch {
    const char* argument;
    Sets sets;
    int value;
};

// Three switches begin with a blank, exactly as the hot-key utility passes them.
constexpr Switch kSwitches[] = {
    {"-s", Sets::Nothing, 0},
    {"/openhidewin", Sets::SwitchOnly, 0},
    {" /openhidepassoobe", Sets::SwitchOnly, 0},
    {"/openhidewin0001", Sets::HideWinCommand, 0x0001},
    {"/openhidewin0002", Sets::HideWinCommand, 0x0002},
    {"/openhidewin0010", Sets::HideWinCommand, 0x0010},
    {"/openhidewin0020", Sets::HideWinCommand, 0x0020},
    {"/openhidewin0100", Sets::HideWinCommand, 0x0100},
    {"/openhidewin0200", Sets::HideWinCommand, 0x0200},
    {"/openhidewin1000", Sets::HideWinCommand, 0x1000},
    {"/openhidewin2000", Sets::HideWinCommand, 0x2000},
    {"/openhidewin4001", Sets::HideWinCommand, 0x0111},
    {"/openhidewin4002", Sets::HideWinCommand, 0x0222},
    {" /openhidewin4000", Sets::HideWinCommand, 0x4000},
    {" /openhidewin8000", Sets::HideWinCommand, 0x8000},
    {"/openhidewin4003", Sets::OpenSettingsCommand, 1},
    {"/openhidewin4004", Sets::OpenSettingsCommand, 2},
    {"/openhidewin4005", Sets::OpenSettingsCommand, 16},
    {"/openhidewin4006", Sets::OpenSettingsCommand, 32},
};

} // namespace

LaunchOptions parseLaunchOptions(const QStringList& arguments)
{
    LaunchOptions options;
    for (const QString& argument : arguments) {
        for (const Switch& known : kSwitches) {
            if (argument != QLatin1String(known.argument))
                continue;
            // "-s" changes nothing beyond this, so startedBySwitch stays false for it.
            options.showWindow = false;
            if (known.sets != Sets::Nothing)
                options.startedBySwitch = true;
            // The two commands have separate fields: "/openhidewin0001" followed by
            // "/openhidewin4004" leaves 1 in one and 2 in the other.
            if (known.sets == Sets::HideWinCommand)
                options.hideWinCommand = known.value;
            else if (known.sets == Sets::OpenSettingsCommand)
                options.openSettingsCommand = known.value;
            break;
        }
    }
    return options;
}

} // namespace shell
