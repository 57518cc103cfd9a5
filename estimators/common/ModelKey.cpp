/*
 * Finds the model passphrase and turns it into a fixed-size key. The sources are tried in order
 * and the first one with a non-empty value wins, so a variable or entry that is set but empty
 * counts as not set. The settings file is read with small text helpers on each call, and nothing
 * is cached.
 */
#include "ModelKey.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace estimators {

namespace {

// Default of the setting; the converter encrypts the shipped networks with it.
constexpr char kDefaultPassphrase[] = "QUILTBRAVEMX";

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// QSettings writes plain strings as is and quotes those with special characters.
std::string unquote(const std::string& value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash makes the next character literal, so "a\"b" gives a"b. The bound keeps a
        // backslash just before the closing quote from skipping past it.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

std::string settingsFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && *configHome != '\0')
        return std::string(configHome) + "/Tavrin/TavrinLumo.conf";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return {};
    return std::string(home) + "/.config/Tavrin/TavrinLumo.conf";
}

std::optional<std::string> passphraseFromSettingsFile()
{
    const std::string path = settingsFilePath();
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path);
    std::string line;
    bool inModels = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            // Every group header sets the flag anew, so a modelKey in another group is not taken.
            inModels = line == "[models]";
            continue;
        }
        const auto eq = line.find('=');
        if (inModels && eq != std::string::npos && trim(line.substr(0, eq)) == "modelKey")
            return unquote(trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

} // namespace

ModelKey modelKeyFromPassphrase(const std::string& passphrase)
{
    ModelKey key{};
    // Bytes past 32 are dropped; a 10-byte passphrase leaves key[10] to key[31] at the zeros set
    // above.
    std::copy_n(passphrase.begin(), std::min(passphrase.size(), key.size()), key.begin());
    return key;
}

ModelKey configuredModelKey()
{
    if (const char* fromEnvironment = std::getenv("TAVRIN_MODEL_KEY");
        fromEnvironment != nullptr && *fromEnvironment)
        return modelKeyFromPassphrase(fromEnvironment);
    if (const auto fromFile = passphraseFromSettingsFile(); fromFile && !fromFile->empty())
        return modelKeyFromPassphrase(*fromFile);
    return modelKeyFromPassphrase(kDefaultPassphrase);
}

} // namespace estimators
