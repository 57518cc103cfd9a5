#pragma once

#include <cstdint>

namespace shell {

// Title under which the main window's message port is published; the hot-key utility and a
// second start find the running program by it.
inline constexpr const char* kMainWindowName = "Tavrin Lumo";

// "ShowTavrinLumoWindow": a second start asks the running one to come forward. Numbers from
// 0xC000 up are the registered-message range, clear of every fixed message we exchange.
inline constexpr std::uint32_t kShowTavrinLumoWindow = 0xC000;

} // namespace shell
