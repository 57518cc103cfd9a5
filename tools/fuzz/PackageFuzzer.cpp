// Downloaded packages are unpacked before anything else looks at them.

#include "FuzzTarget.h"
#include "Package.h"

#include <filesystem>
#include <system_error>

namespace tools {
namespace {

// Small enough that one input never writes much, large enough to reach every check.
const patchwell::UnpackLimits kFuzzLimits{std::uint64_t(8) << 20, 100, std::uint64_t(1) << 20};

} // namespace
} // namespace tools

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& scratch = tools::fuzzScratchFolder();
    const std::string zip = scratch + "package.zip";
    const std::string out = scratch + "out/";
    tools::writeInput(zip, data, size);
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
    patchwell::unpackPackage(zip, out, tools::kFuzzLimits);
    std::filesystem::remove_all(out, ec);
    return 0;
}
