#pragma once

#include <optional>
#include <string>

namespace patchwell {

// What the update service says about the newest version.
struct VersionInfo {
    std::string token;
    bool notified = false;
    std::string upgradeMode;
    std::string newVersion;
    std::string checksum;
};

// Nothing unless the body is a JSON object whose "message" is "successful" and whose
// "result" is an object; fields of the wrong type read as empty.
std::optional<VersionInfo> parseVersionResponse(const std::string& body);

} // namespace patchwell
