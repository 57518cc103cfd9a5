#pragma once

// The messages the hot-key utility Quikora and this program exchange through their message
// ports. Numbers and values are fixed by the utility; they must not change.

#include <cstdint>

namespace shell::quikora {

// Port names: the utility's, and the main window's title by which the utility finds us.
inline constexpr const char* kUtilityName = "_TAVRINQUIKORA_WINDOW_CLASS_NAME_";
inline constexpr const char* kAppName = "Tavrin Lumo";

// To the app: status request, answered with kMsgStatus.
constexpr std::uint32_t kMsgStatusRequest = 0x1431;
// To the utility: the four reminder switches as status bits.
constexpr std::uint32_t kMsgStatus = 0x1422;
// To the app: a feature command in wParam, answered with kMsgResult.
constexpr std::uint32_t kMsgFeatureCommand = 0x1411;
// To the app: open the settings page (four numbers, one meaning), answered with kMsgResult.
constexpr std::uint32_t kMsgOpenSettingsFirst = 0x1441;
constexpr std::uint32_t kMsgOpenSettingsLast = 0x1444;
// To the app: adult mode and attention on, or attention off; no answer.
constexpr std::uint32_t kMsgAdultModeAttentionOn = 0x4000;
constexpr std::uint32_t kMsgAttentionOff = 0x8000;
// To the utility: the result of a command.
constexpr std::uint32_t kMsgResult = 0x1445;

// wParam of kMsgResult.
constexpr std::uint64_t kResultDone = 1;
constexpr std::uint64_t kResultCameraRefused = 2;

// Status bits of kMsgStatus: one bit of each pair is set.
constexpr std::uint64_t kStatusRestOn = 0x0001;
constexpr std::uint64_t kStatusRestOff = 0x0002;
constexpr std::uint64_t kStatusDistanceOn = 0x0010;
constexpr std::uint64_t kStatusDistanceOff = 0x0020;
constexpr std::uint64_t kStatusPostureOn = 0x0100;
constexpr std::uint64_t kStatusPostureOff = 0x0200;
constexpr std::uint64_t kStatusAttentionOn = 0x1000;
constexpr std::uint64_t kStatusAttentionOff = 0x2000;

// Feature commands: wParam of kMsgFeatureCommand, and the values of the start-up switches.
constexpr std::uint64_t kCmdRestOn = 0x0001;
constexpr std::uint64_t kCmdRestOff = 0x0002;
constexpr std::uint64_t kCmdDistanceOn = 0x0010;
constexpr std::uint64_t kCmdDistanceOff = 0x0020;
constexpr std::uint64_t kCmdPostureOn = 0x0100;
constexpr std::uint64_t kCmdPostureOff = 0x0200;
constexpr std::uint64_t kCmdAllOn = 0x0111;  // rest, then distance and posture
constexpr std::uint64_t kCmdAllOff = 0x0222; // rest, distance and posture
constexpr std::uint64_t kCmdAttentionOn = 0x1000;
constexpr std::uint64_t kCmdAttentionOff = 0x2000;
constexpr std::uint64_t kCmdChildModeAttentionOn = 0x4000; // mode item 1, then the attention switch
constexpr std::uint64_t kCmdAttentionSwitchOff = 0x8000;

} // namespace shell::quikora
