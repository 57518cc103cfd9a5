// The update service's version answer comes from the network.

#include "FuzzTarget.h"
#include "VersionResponse.h"

namespace tools {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    patchwell::parseVersionResponse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

} // namespace tools
