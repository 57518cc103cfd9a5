/*
 * Turns the body of an update service reply into a VersionInfo, or into nothing when the reply
 * lacks the expected shape. Strings are copied out of the cJSON tree, which root frees on every
 * return path, so the result outlives it.
 */
#include "VersionResponse.h"

#include <cjson/cJSON.h>

#include <memory>

namespace patchwell {

namespace {

std::string textOf(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

} // namespace

std::optional<VersionInfo> parseVersionResponse(const std::string& body)
{
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_ParseWithLength(body.data(), body.size()),
                                                         cJSON_Delete);
    // A parse failure leaves root null, which cJSON_IsObject reports as false, so malformed JSON
    // also ends here.
    if (!cJSON_IsObject(root.get()) || textOf(root.get(), "message") != "successful")
        return std::nullopt;
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(root.get(), "result");
    if (!cJSON_IsObject(result))
        return std::nullopt;
    VersionInfo info;
    info.token = textOf(result, "token");
    info.notified = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(result, "notified"));
    info.upgradeMode = textOf(result, "upgradeMode");
    info.newVersion = textOf(result, "newVersion");
    info.checksum = textOf(result, "checksum");
    return info;
}

} // namespace patchwell
