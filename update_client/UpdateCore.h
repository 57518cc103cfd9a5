#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update_client {

// The version this program compares the updater's newest version against.
inline constexpr const char* kProgramVersion = "1.0.40";

// Sent to the updater when the system cannot name its family.
inline constexpr const char* kFallbackSystemFamily = "Linux";
inline constexpr int kMaxSystemFamilyLength = 64;

// True when newVersion is newer than programVersion: dot-separated decimal parts compared position by
// position over the shorter list. A version with a part that is not a plain decimal number is never newer,
// so a garbled reply cannot trigger a download.
bool shoudUpdate(std::string_view newVersion, std::string_view programVersion = kProgramVersion);

// The updater's window handle from what it printed on standard output: the first line, hexadecimal.
// Empty, non-hexadecimal, overflowing or zero output gives nullopt (no usable updater window).
std::optional<std::uint64_t> parseUpdaterHandle(std::string_view output);

// The computer's family name from the firmware tables under rootDir, trimmed, without control
// characters and at most kMaxSystemFamilyLength characters; kFallbackSystemFamily when there is none.
QString systemFamilyName(const QString& rootDir = QStringLiteral("/"));

} // namespace update_client
