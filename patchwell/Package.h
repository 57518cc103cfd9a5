#pragma once

#include <string>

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
};

// Unpacks every entry into folder (which ends with '/'), creating sub-folders and giving
// each file the entry's time. Every name is checked before anything is written.
UnpackResult unpackPackage(const std::string& zipPath, const std::string& folder);
