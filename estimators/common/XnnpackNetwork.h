#pragma once

// Runs an ONNX graph on the CPU with XNNPACK's operators, on the calling thread. Convolutions,
// pooling, resizing and element-wise work go to XNNPACK in channels-last layout; the few
// reshaping steps it lacks (concatenation, slicing, transposition, arctangent) are done here on
// the small tensors where our networks use them. Every shape is fixed when the network is built,
// so buffers are planned once and a run allocates nothing.

#include "OnnxModel.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <string>
#include <vector>

namespace estimators {

class XnnpackNetwork {
public:
    // Null, with the reason, when XNNPACK cannot start or the graph uses what is not covered here.
    static std::unique_ptr<XnnpackNetwork> build(const onnx::Graph& graph, std::string* whyNot);
    ~XnnpackNetwork();
    XnnpackNetwork(const XnnpackNetwork&) = delete;
    XnnpackNetwork& operator=(const XnnpackNetwork&) = delete;

    // The single graph input, row-major in its ONNX shape.
    float* input();
    const std::vector<int64_t>& inputShape() const;
    void run();
    // The graph outputs in name order, row-major in their ONNX shapes, refreshed by run().
    const std::vector<cv::Mat>& outputs() const;
    const std::vector<std::string>& outputNames() const;

    struct Impl;

private:
    explicit XnnpackNetwork(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace estimators
