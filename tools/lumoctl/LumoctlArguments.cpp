/*
 * Turns a command line into a Request, and the bits of a status answer into text. Parsing goes
 * once through the arguments, picks out options wherever they stand and collects the remaining
 * words. The first word is then looked up in two tables, one for commands that stand alone and one
 * for switches that need on or off. A line that cannot be used comes back as an Invalid request
 * with the reason in its error; nothing is printed or sent here.
 */
#include "LumoctlArguments.h"

#include "QuikoraMessages.h"

#include <cstdlib>

namespace tools::lumoctl {

using namespace shell::quikora;

// The limits, the default timeout and the exit codes are repeated here as plain text, so a change
// to parseSeconds(), Request or the kExit constants must be made here too.
const char* const kUsage = R"(Usage: lumoctl [--timeout SECONDS] COMMAND

Drives the running TavrinLumo the way its hot-key utility does, and prints the answer.

Commands:
  status              print the four reminder switches
  rest on|off         the rest (work-time) reminder
  distance on|off     screen-distance watching (on needs the camera)
  posture on|off      posture watching (on needs the camera)
  attention on|off    attention watching (on needs the camera)
  all on|off          rest, distance and posture together
  settings            open the settings page
  adult-attention     adult mode with attention watching on, then print the switches
  child-attention     student mode with attention watching on

Options:
  --timeout SECONDS   how long to wait for the answer, 1 to 600 (default 10)
  -h, --help          print this text

Exit status: 0 done, 1 failure, 2 bad command line, 3 refused because the camera is not
allowed, 4 TavrinLumo is not running, 5 no answer in time.
)";

namespace {

// A name with its on and off value.
struct NamedPair {
    const char* name;
    std::uint64_t on;
    std::uint64_t off;
};

// Each row goes out as kMsgFeatureCommand with one of its two values as wParam. "all" has values
// of its own, so it is still a single message.
constexpr NamedPair kSwitchCommands[] = {
    {"rest", kCmdRestOn, kCmdRestOff},
    {"distance", kCmdDistanceOn, kCmdDistanceOff},
    {"posture", kCmdPostureOn, kCmdPostureOff},
    {"attention", kCmdAttentionOn, kCmdAttentionOff},
    {"all", kCmdAllOn, kCmdAllOff},
};

struct WordCommand {
    const char* name;
    std::uint32_t message;
    std::uint64_t wParam;
    std::uint32_t reply;
    bool followWithStatus;
};

constexpr WordCommand kWordCommands[] = {
    {"status", kMsgStatusRequest, 0, kMsgStatus, false},
    {"settings", kMsgOpenSettingsFirst, 0, kMsgResult, false},
    {"adult-attention", kMsgAdultModeAttentionOn, 0, kMsgStatus, true},
    {"child-attention", kMsgFeatureCommand, kCmdChildModeAttentionOn, kMsgResult, false},
};

// Only the error is filled in, because a new Request is already Invalid.
Request invalid(const std::string& error)
{
    Request request;
    request.error = error;
    return request;
}

bool parseSeconds(const std::string& text, int& seconds)
{
    // Three digits at most keep atoi far from overflow, and digits only rules out signs, spaces
    // and "1x". "0" and "601" pass here and fail the range check below.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    seconds = std::atoi(text.c_str());
    return seconds >= 1 && seconds <= 600;
}

// Needs at least one word; parseArguments() checks that before calling.
Request commandRequest(const std::vector<std::string>& words)
{
    Request request;
    request.action = Request::Action::Send;
    const std::string& verb = words[0];
    for (const WordCommand& c : kWordCommands) {
        if (verb != c.name)
            continue;
        if (words.size() != 1)
            return invalid(verb + " takes no argument");
        request.message = c.message;
        request.wParam = c.wParam;
        request.reply = c.reply;
        request.followWithStatus = c.followWithStatus;
        return request;
    }
    for (const NamedPair& s : kSwitchCommands) {
        if (verb != s.name)
            continue;
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
            return invalid(verb + " takes on or off");
        request.message = kMsgFeatureCommand;
        request.wParam = words[1] == "on" ? s.on : s.off;
        request.reply = kMsgResult;
        return request;
    }
    return invalid("unknown command: " + verb);
}

} // namespace

Request parseArguments(const std::vector<std::string>& args)
{
    std::vector<std::string> words;
    int timeoutSeconds = 10;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help wins over whatever is wrong with the command words, as in "rest --help", but a bad
        // option standing earlier has already ended the parsing.
        if (arg == "-h" || arg == "--help") {
            Request help;
            help.action = Request::Action::Help;
            return help;
        }
        if (arg == "--timeout" || arg.rfind("--timeout=", 0) == 0) {
            std::string value;
            if (arg == "--timeout") {
                // The next argument is taken as the value whatever it looks like, so "--timeout
                // -5" is refused as a bad number, not as an unknown option.
                if (++i == args.size())
                    return invalid("--timeout needs a number of seconds");
                value = args[i];
            } else {
                // 10 is the length of "--timeout=".
                value = arg.substr(10);
            }
            if (!parseSeconds(value, timeoutSeconds))
                return invalid("--timeout takes 1 to 600 seconds, not \"" + value + "\"");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return invalid("unknown option: " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        return invalid("no command given");
    Request request = commandRequest(words);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

std::string describeStatus(std::uint64_t bits)
{
    static constexpr NamedPair kStatusBits[] = {
        {"rest", kStatusRestOn, kStatusRestOff},
        {"distance", kStatusDistanceOn, kStatusDistanceOff},
        {"posture", kStatusPostureOn, kStatusPostureOff},
        {"attention", kStatusAttentionOn, kStatusAttentionOff},
    };
    std::string text;
    for (const NamedPair& p : kStatusBits) {
        const bool on = (bits & p.on) != 0;
        const bool off = (bits & p.off) != 0;
        // Equal flags mean neither or both bits are set. In 0x2121 each hex digit is one switch,
        // rest lowest, with 1 for on and 2 for off: rest on, distance off, posture on, attention
        // off.
        text += std::string(p.name) + ": " + (on == off ? "unknown" : on ? "on" : "off") + "\n";
    }
    return text;
}

} // namespace tools::lumoctl
