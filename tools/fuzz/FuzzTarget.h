#pragma once

// What every fuzz target defines and libFuzzer (or FuzzDriver.cpp) calls, once per input.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tools {

// A private folder (ending with '/') under $TMPDIR for this process, made on first use and
// removed with everything in it when the process exits.
const std::string& fuzzScratchFolder();

// Replaces the file's contents with the input.
void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size);

} // namespace tools
