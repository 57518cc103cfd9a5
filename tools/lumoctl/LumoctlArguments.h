#pragma once

// What lumoctl is asked to do, read from its command line without side effects.

#include <cstdint>
#include <string>
#include <vector>

namespace tools::lumoctl {

// Exit codes.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;     // own port or the utility's name unavailable, an unexpected answer
constexpr int kExitUsage = 2;      // the command line is not understood
constexpr int kExitRefused = 3;    // the app refused: the camera is not allowed
constexpr int kExitNotRunning = 4; // no TavrinLumo to talk to
constexpr int kExitNoReply = 5;    // no answer in time
constexpr int kExitInterrupted = 130;

struct Request {
    enum class Action { Send, Help, Invalid };
    Action action = Action::Invalid;
    std::string error; // why the line is not usable

    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    // The answer that ends the wait: the status or the result message.
    std::uint32_t reply = 0;
    // A message the app does not answer is followed by a status request, answered once it is done.
    bool followWithStatus = false;
    int timeoutSeconds = 10;
};

extern const char* const kUsage;

// args without the program name.
Request parseArguments(const std::vector<std::string>& args);

// The four switches of a status message, one "name: on|off" line each.
std::string describeStatus(std::uint64_t bits);

} // namespace tools::lumoctl
