// Running: XNNPACK's operators are made once, on the planned buffers, and each run calls them in
// order; nothing is allocated per frame.

#include "XnnpackNetwork.h"

#include "XnnpackNetworkImpl.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace estimators {

namespace xnnpack {

// Fills the target front to back while an index over the outer axes tracks where each row starts
// in the source. With sizes {2, 3}, strides {1, 2} and offset 0 it reads source elements 0, 2, 4
// and then 1, 3, 5, which transposes a 3 by 2 matrix. The rank must not exceed kMaxRank and each
// size must be at least 1, since a row is copied before any index is tested.
void StridedCopy::operator()(const float* source, float* target) const
{
    const size_t rank = sizes.size();
    if (rank == 0) {
        *target = source[sourceOffset];
        return;
    }
    std::array<size_t, kMaxRank> index{}; // no allocation on the per-frame path
    const size_t inner = sizes[rank - 1];
    const size_t innerStride = sourceStrides[rank - 1];
    for (;;) {
        size_t offset = sourceOffset;
        for (size_t k = 0; k + 1 < rank; ++k)
            offset += index[k] * sourceStrides[k];
        if (innerStride == 1) {
            std::memcpy(target, source + offset, inner * sizeof(float));
        } else {
            for (size_t x = 0; x < inner; ++x)
                target[x] = source[offset + x * innerStride];
        }
        target += inner;
        // Steps the outer axes like an odometer, the innermost of them first: a full axis returns
        // to 0 and carries outward, and a carry out of axis 0 ends the copy. With rank 1 the first
        // row is the whole copy.
        size_t k = rank - 1;
        for (;;) {
            if (k == 0)
                return;
            --k;
            if (++index[k] < sizes[k])
                break;
            index[k] = 0;
        }
    }
}

namespace {

bool xnnpackReady()
{
    // Initialised once, on the first call; a failure is remembered too, so later builds do not
    // retry.
    static const bool ready = xnn_initialize(nullptr) == xnn_status_success;
    return ready;
}

// Makes each step's operator on the planned buffers.
void instantiate(Impl& net)
{
    for (Impl::Step& step : net.steps) {
        step.instantiate(net, step);
        step.instantiate = nullptr; // drops the repacked weights, which XNNPACK has copied
    }
    for (int id : net.outputValues) {
        const Impl::Value& v = net.values[id];
        std::vector<int> sizes;
        for (int64_t d : v.shape)
            sizes.push_back(static_cast<int>(d));
        // A scalar has an empty shape; its Mat gets one axis of length 1.
        if (sizes.empty())
            sizes.push_back(1);
        // The Mat wraps the value's buffer without copying, so a run refreshes it in place.
        net.outputs.emplace_back(static_cast<int>(sizes.size()), sizes.data(), CV_32F, v.data);
    }
}

} // namespace

} // namespace xnnpack

using namespace xnnpack;

XnnpackNetwork::Impl::~Impl()
{
    // op stays null for steps that work through own and for those not reached when a build fails
    // midway.
    for (Step& step : steps)
        if (step.op != nullptr)
            xnn_delete_operator(step.op);
}

const float* XnnpackNetwork::Impl::keep(std::vector<float> data)
{
    data.resize(data.size() + XNN_EXTRA_BYTES / sizeof(float), 0.0f);
    constants.push_back(std::make_unique<std::vector<float>>(std::move(data)));
    return constants.back()->data();
}

XnnpackNetwork::XnnpackNetwork(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

XnnpackNetwork::~XnnpackNetwork() = default;

std::unique_ptr<XnnpackNetwork> XnnpackNetwork::build(const onnx::Graph& graph, std::string* whyNot)
{
    if (!xnnpackReady()) {
        if (whyNot != nullptr)
            *whyNot = "XNNPACK does not run on this processor";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // Unsupported is not a std::exception, so it needs a handler of its own. Planning must precede
    // instantiate, which takes the output addresses from it.
    try {
        lowerGraph(graph, *impl);
        planStorage(*impl);
        instantiate(*impl);
    } catch (const Unsupported& unsupported) {
        if (whyNot != nullptr)
            *whyNot = unsupported.why;
        return nullptr;
    } catch (const std::exception& error) {
        if (whyNot != nullptr)
            *whyNot = error.what();
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<XnnpackNetwork>(new XnnpackNetwork(std::move(impl)));
}

float* XnnpackNetwork::input()
{
    return m_impl->data(m_impl->inputValue);
}

const std::vector<int64_t>& XnnpackNetwork::inputShape() const
{
    return m_impl->values[m_impl->inputValue].shape;
}

void XnnpackNetwork::run()
{
    const std::unique_lock<std::mutex> turn = takeTurn();
    for (Impl::Step& step : m_impl->steps) {
        if (step.op != nullptr) {
            if (xnn_run_operator(step.op, nullptr) != xnn_status_success)
                throw std::runtime_error("an XNNPACK step failed");
        } else {
            step.own();
        }
    }
}

const std::vector<cv::Mat>& XnnpackNetwork::outputs() const
{
    return m_impl->outputs;
}

const std::vector<std::string>& XnnpackNetwork::outputNames() const
{
    return m_impl->outputNames;
}

} // namespace estimators
