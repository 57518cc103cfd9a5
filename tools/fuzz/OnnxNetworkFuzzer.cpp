// The network files are install files, but a damaged install must not crash the program: the
// input is read as an ONNX model and, when the runner accepts it, run once on zeros.

#include "FuzzTarget.h"
#include "OnnxModel.h"
#include "XnnpackNetwork.h"

#include <stdexcept>

namespace tools {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    estimators::onnx::Graph graph;
    std::string why;
    if (!estimators::onnx::parseModel(data, size, graph, &why))
        return 0;
    const auto network = estimators::XnnpackNetwork::build(graph, &why);
    if (network == nullptr)
        return 0;
    try {
        network->run();
    } catch (const std::runtime_error&) {
        // A step XNNPACK refuses at run time is reported, not a crash.
    }
    return 0;
}

} // namespace tools
