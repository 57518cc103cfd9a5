/*
 * Turns the service's arguments into a mode and a pipe name, and builds the usage text. Parsing
 * has no failure result: an unknown first word leaves the Service default, and later words other
 * than the pipe switch are skipped.
 */
#include "CommandLine.h"

#include <strings.h>

namespace camsentry {

namespace {

// "-word" or "/word", the word in any case.
bool isSwitch(const std::string& argument, const char* word)
{
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') &&
           strcasecmp(argument.c_str() + 1, word) == 0;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (arguments.empty()) {
        return line;
    }
    const std::string& first = arguments.front();
    if (isSwitch(first, "install")) {
        line.mode = CommandLine::Mode::Install;
    } else if (isSwitch(first, "remove")) {
        line.mode = CommandLine::Mode::Remove;
    } else if (isSwitch(first, "debug")) {
        line.mode = CommandLine::Mode::Debug;
    }
    // Stopping one short of the end keeps arguments[i + 1] valid.
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (isSwitch(arguments[i], "pipe")) {
            line.pipeName = arguments[i + 1];
            // Steps over the name, so in "-debug -pipe -pipe x" the pipe is called "-pipe" and x
            // is ignored.
            ++i;
        }
    }
    return line;
}

std::string usageText()
{
    const std::string name = kShortName;
    return name + " -install          to install the service\n" + name +
           " -remove           to remove the service\n" + name +
           " -debug <params>   to run as a console app for debugging\n" +
           "\nStartServiceCtrlDispatcher being called.\n" + "This may take several seconds.  Please wait.\n";
}

} // namespace camsentry
