#pragma once

#include <cstdint>
#include <string>

namespace patchwell {

// Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string sha256Hex(const std::string& path);

// True when the file's digest equals the expected one (hex, either case).
bool packageMatchesChecksum(const std::string& path, const std::string& expected);

enum class UnpackResult {
    Ok,
    CannotOpen,  // not a zip archive, or a truncated one
    UnsafeEntry, // an entry would land outside the folder, or is a link
    Corrupt,     // an entry fails to decompress or its CRC does not match
    WriteFailed,
    TooLarge, // the entries declare or produce more than the limits allow
};

// Bounds on what a package may unpack to, so a small download cannot fill the disk.
struct UnpackLimits {
    std::uint64_t totalBytes = std::uint64_t(1) << 30;
    // Beyond ratioFreeBytes an entry may grow to at most ratio times its compressed size.
    std::uint64_t ratio = 100;
    std::uint64_t ratioFreeBytes = std::uint64_t(1) << 20;
};

// Set-id bits and write access for group and others never come out of a package.
inline constexpr unsigned kUnsafeModeBits = 07022;

// Unpacks every entry into folder (which ends with '/'), creating sub-folders and giving
// each file the entry's time. Every name and declared size is checked before anything is
// written; what is written is counted against the limits as it comes.
UnpackResult unpackPackage(const std::string& zipPath, const std::string& folder,
                           const UnpackLimits& limits = {});

} // namespace patchwell
