#pragma once

// What the runner's three parts share: lowering turns the ONNX graph into values and steps
// (XnnpackLowering.cpp), planning fixes every shape and places the buffers (XnnpackPlanning.cpp),
// and running makes XNNPACK's operators once and calls them per frame (XnnpackNetwork.cpp).

#include "XnnpackNetwork.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <xnnpack.h>

namespace estimators::xnnpack {

using Shape = std::vector<int64_t>;

// Four-dimensional activations live channels-last, as XNNPACK wants them; everything else, and
// whatever has just been reshaped, is row-major in its ONNX shape.
enum class Layout { RowMajor, Nhwc };

constexpr int64_t kMaxElements = int64_t(1) << 26;
constexpr size_t kMaxRank = 8;
// The largest kernel side, stride, dilation or pad a window may have.
constexpr int64_t kMaxWindow = int64_t(1) << 16;

struct Unsupported {
    std::string why;
};

// Ends the build with the reason the graph cannot run here.
[[noreturn]] void refuse(const std::string& why);
void check(xnn_status status, const char* what);

size_t countOf(const Shape& shape);
// The logical axis held by each memory axis, outermost first.
std::vector<int> memoryAxes(size_t rank, Layout layout);
std::vector<size_t> memoryShape(const Shape& shape, Layout layout);
// The order in which the axes of more than one element are laid out in memory; two layouts with
// the same order hold the same bytes.
std::vector<int> nonUnitOrder(const Shape& shape, Layout layout);
// Stride in the source's memory of each logical axis of the source.
std::vector<size_t> logicalStrides(const Shape& shape, Layout layout);

// Copies between two memory layouts of the same logical shape, or between two shapes whose memory
// offsets are given axis by axis: a plain strided walk, used only on small tensors.
struct StridedCopy {
    std::vector<size_t> sizes; // output memory shape
    std::vector<size_t> sourceStrides;
    size_t sourceOffset = 0;

    void operator()(const float* source, float* target) const;
};

} // namespace estimators::xnnpack

namespace estimators {

struct XnnpackNetwork::Impl {
    struct Value {
        xnnpack::Shape shape;
        xnnpack::Layout layout = xnnpack::Layout::RowMajor;
        int root = -1; // the value whose storage this one shares; itself when it owns it
        bool dedicated = false;
        int lastUse = -1;
        float* data = nullptr;
    };
    struct Step {
        std::vector<int> reads;
        int write = -1;
        // Reads in the write's own layout that this element-wise step may overwrite where their
        // life ends.
        std::vector<int> inPlace;
        std::function<void(Impl&, Step&)> instantiate;
        xnn_operator_t op = nullptr;
        std::function<void()> own;
    };

    std::vector<Value> values;
    std::vector<Step> steps;
    // Planned slots and dedicated buffers, on cache lines: the kernels' wide loads are slower
    // across them. Slots hold only what lives within one run, so the networks of the process
    // share them (runs take turns, see run()); inputs and outputs are the network's own.
    std::vector<std::unique_ptr<float, decltype(&std::free)>> storage;
    std::vector<std::unique_ptr<std::vector<float>>> constants;
    int inputValue = -1;
    std::vector<int> outputValues;
    std::vector<cv::Mat> outputs;
    std::vector<std::string> outputNames;

    ~Impl();

    float* data(int value) const { return values[value].data; }

    // A constant kept for the network's lifetime, with room for XNNPACK's reads past the end.
    const float* keep(std::vector<float> data);
};

} // namespace estimators

namespace estimators::xnnpack {

using Impl = XnnpackNetwork::Impl;

// Lowering: the graph's nodes as values and steps whose operators are made later.
void lowerGraph(const onnx::Graph& graph, Impl& net);

// Planning: each rule checks the model's attributes and refuses what would not fit a buffer.
Shape broadcastShapes(Shape a, Shape b);
// A convolution or pooling window over an NCHW image: kernel, strides and dilations as height
// then width, pads as top, left, bottom, right.
struct Window {
    int64_t kernel[2];
    int64_t strides[2];
    int64_t dilations[2];
    int64_t pads[4];
};
Shape windowShape(const std::string& what, const Shape& in, int64_t channels, const Window& window);
Shape padShape(const Shape& in, const std::vector<int64_t>& pads);
Shape resizeShape(const Shape& in, const std::vector<float>& scales);
Shape transposeShape(const Shape& in, const std::vector<int64_t>& perm);
Shape reshapeShape(const Shape& in, const std::vector<int64_t>& target);
// Shares storage between values whose lives do not overlap and allocates it; the slots lie in an
// arena shared by every network of the process.
void planStorage(Impl& net);
// Held for a whole run: networks sharing slots must not run at the same time.
std::unique_lock<std::mutex> takeTurn();

// The arena that the slots of every network share, and the turn that runs take.
struct SlotPool {
    static constexpr size_t kArenaBytes = size_t(64) << 20;
    std::mutex mutex;
    float* arena = nullptr;
    bool arenaFailed = false;
    std::mutex turn;

    // A library opened on its own (dlopen) has a pool of its own, given back when it is closed.
    ~SlotPool() { std::free(arena); }
};

} // namespace estimators::xnnpack

__attribute__((visibility("default"))) estimators::xnnpack::SlotPool& lumoXnnpackSlotPool();
