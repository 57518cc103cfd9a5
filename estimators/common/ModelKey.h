#pragma once

// The AES-256 key of the model files. It is a setting, not a constant in the code: the environment
// variable TAVRIN_MODEL_KEY, else key "modelKey" of group [models] in the program's settings file
// (${XDG_CONFIG_HOME:-~/.config}/Tavrin/TavrinLumo.conf), else the shipped default. The value is a
// passphrase of up to 32 bytes, zero-padded to 32. Never print or log it.

#include <array>
#include <cstdint>
#include <string>

namespace estimators {

using ModelKey = std::array<uint8_t, 32>;

ModelKey modelKeyFromPassphrase(const std::string& passphrase);

// Reads the setting each time it is called; creation is rare and tests change the environment.
ModelKey configuredModelKey();

} // namespace estimators
