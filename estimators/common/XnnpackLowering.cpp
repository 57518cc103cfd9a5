// Lowering: each ONNX node becomes values of known shape and layout and the steps that make
// them; the operators behind the steps are made once the buffers are placed.

#include "XnnpackNetworkImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace estimators::xnnpack {

namespace {
// Images of at most this many channels take a wide strided kernel as blocks folded into channels.
constexpr int64_t kFoldedChannelsMax = 4;
} // namespace

namespace {

// Walks the nodes in graph order and maps each tensor name to the id of a value in the net. A
// typical lowering function looks up its sources, checks them, makes the output value, registers
// its name and appends a step. The step's instantiate closure runs later, when net.data() gives
// the placed buffers, so lowering itself must never ask for a buffer's address. Because closures
// outlive the function that made them, they capture shapes and parameters by value.
class Builder {
public:
    Builder(const onnx::Graph& graph, Impl& net) : m_graph(graph), m_net(net) {}

    void lower();

private:
    // What a folded Pad leaves for its convolution: the value the Pad would have read and its four
    // amounts. The Pad's own output gets no value, so the convolution must look here before it
    // calls valueOf.
    struct FoldedPad {
        int source;
        int64_t top, left, bottom, right;
    };

    // Returns the new value's index in m_net.values, with itself as root, which means that it
    // shares no other value's storage. An empty shape is a scalar of one element. Adding a value
    // can move the others in memory, so a reference from value() must not be used after this call.
    int newValue(Shape shape, Layout layout)
    {
        // A damaged or hostile model must not make us allocate without bound.
        if (shape.size() > kMaxRank)
            refuse("a tensor of too many dimensions");
        // The count is checked after each factor, so it is stopped at the first one that passes
        // the limit. Sides of zero are refused as well, which lets later code divide by sides and
        // counts.
        uint64_t count = 1;
        for (int64_t d : shape) {
            if (d <= 0 || d > kMaxElements)
                refuse("a tensor of a bad size");
            count *= static_cast<uint64_t>(d);
            if (count > kMaxElements)
                refuse("a tensor too large");
        }
        Impl::Value value;
        // The layout only matters for four dimensions. Values of other ranks are recorded as
        // row-major whatever the caller asked for.
        value.layout = shape.size() == 4 ? layout : Layout::RowMajor;
        value.shape = std::move(shape);
        value.root = static_cast<int>(m_net.values.size());
        m_net.values.push_back(value);
        return value.root;
    }

    // Gives existing storage a second shape or layout without adding a step. The root is taken
    // from the other value's root, so an alias of an alias still points directly at the owner. The
    // caller must be sure that the bytes already lie in the order the new shape and layout imply.
    int aliasOf(int of, Shape shape, Layout layout)
    {
        const int id = newValue(std::move(shape), layout);
        m_net.values[id].root = m_net.values[of].root;
        return id;
    }

    // Null means that the tensor is computed while the network runs, or that the name is unknown.
    const onnx::Tensor* constantOf(const std::string& name) const
    {
        const auto it = m_graph.initializers.find(name);
        return it == m_graph.initializers.end() ? nullptr : &it->second;
    }

    // For weights and shape parameters, which must be known now because output shapes and kernels
    // are fixed during lowering.
    const onnx::Tensor& requireConstant(const onnx::Node& node, size_t input) const
    {
        if (node.inputs.size() <= input)
            refuse(node.opType + " without its constant input");
        const onnx::Tensor* tensor = constantOf(node.inputs[input]);
        if (tensor == nullptr)
            refuse(node.opType + " with a computed parameter");
        return *tensor;
    }

    // Names are registered as nodes are lowered, so this also refuses a graph whose nodes are not
    // in the order of their use.
    int valueOf(const std::string& name) const
    {
        const auto it = m_valueOf.find(name);
        if (it == m_valueOf.end())
            refuse("tensor used before it is made: " + name);
        return it->second;
    }

    const Impl::Value& value(int id) const { return m_net.values[id]; }

    // The caller completes the returned step before adding the next: instantiate, and in inPlace
    // the reads whose buffer the output may take over.
    Impl::Step& addStep(std::vector<int> reads, int write)
    {
        m_net.steps.emplace_back();
        Impl::Step& step = m_net.steps.back();
        step.reads = std::move(reads);
        step.write = write;
        return step;
    }

    // The one node reading `name`, which is no graph output; null otherwise.
    const onnx::Node* soleReader(const std::string& name) const
    {
        // A node that reads the same name twice has two entries here, so an Add of x and x is not
        // a sole reader. A graph output is excluded because its values are also wanted outside the
        // nodes.
        const auto readers = m_readers.find(name);
        if (m_graphOutputs.count(name) != 0 || readers == m_readers.end() || readers->second.size() != 1)
            return nullptr;
        return &m_graph.nodes[readers->second.front()];
    }

    int ensureLayout(int id, Layout want);
    std::string fuseClamp(const std::string& name, float& low, float& high);
    bool clipBounds(const onnx::Node& node, float& low, float& high) const;

    void lowerNode(const onnx::Node& node);
    void lowerConv(const onnx::Node& node);
    void lowerBinary(const onnx::Node& node);
    void lowerUnary(const onnx::Node& node);
    void lowerPRelu(const onnx::Node& node);
    void lowerMaxPool(const onnx::Node& node);
    void readPad(const onnx::Node& node, std::vector<int64_t>& pads, float& fill) const;
    bool foldPad(const onnx::Node& node);
    bool deferChannelPad(const onnx::Node& node);
    bool lowerPaddedAdd(const onnx::Node& node);
    void lowerPad(const onnx::Node& node);
    void lowerResize(const onnx::Node& node);
    void lowerTranspose(const onnx::Node& node);
    void lowerReshape(const onnx::Node& node);
    void lowerConcat(const onnx::Node& node);
    void lowerSlice(const onnx::Node& node);
    void addCopy(int from, int to);
    void addSpaceToDepth(int from, int to, int64_t top, int64_t left);

    const onnx::Graph& m_graph;
    Impl& m_net;
    // Several names may lead to one id: an Identity only adds a name.
    std::map<std::string, int> m_valueOf;
    // Indices of the nodes reading each computed tensor, one entry per input position. Constants
    // are not listed.
    std::map<std::string, std::vector<size_t>> m_readers;
    std::set<std::string> m_graphOutputs;
    std::map<std::string, FoldedPad> m_foldedPads;
    // Images widened with zero channels that only an addition reads: the addition reads the
    // narrower source instead (name -> source value).
    std::map<std::string, int> m_channelPads;
    // Nodes whose work an earlier step has taken over; lower() skips them.
    std::set<size_t> m_fused;
};

int Builder::ensureLayout(int id, Layout want)
{
    // A copy, because newValue below may move the values. Sides of 1 do not affect the order of
    // the bytes, so {1, 1, 8, 8} is the same in both layouts and an alias is enough. {1, 3, 8, 8}
    // needs a real copy, as its channels move from outermost to innermost.
    const Impl::Value v = value(id);
    if (v.shape.size() != 4 || v.layout == want)
        return id;
    if (nonUnitOrder(v.shape, v.layout) == nonUnitOrder(v.shape, want))
        return aliasOf(id, v.shape, want);
    const int out = newValue(v.shape, want);
    addCopy(id, out);
    return out;
}

namespace {
// The loops of addSpaceToDepth; a fixed channel count (the colour input's three) lets each pair
// of source pixels be copied as one block.
template <int kChannels>
void spaceToDepth(const Shape& in, const Shape& outShape, int64_t top, int64_t left, const float* x, float* y)
{
    // A kChannels of 0 means that the count comes from the shape.
    const int64_t channels = kChannels > 0 ? kChannels : in[1];
    // One target pixel holds four source pixels.
    const int64_t pixelStride = 4 * channels;
    for (int64_t n = 0; n < in[0]; ++n)
        for (int64_t r = 0; r < outShape[2]; ++r)
            for (int64_t dy = 0; dy < 2; ++dy) {
                // With top = 2, target row 0 reads source rows -2 and -1, which are zeros, and
                // target row 1 reads rows 0 and 1. Rows past the bottom are filled the same way,
                // so bottom and right pads need no parameter: the target's size implies them.
                const int64_t sr = 2 * r + dy - top;
                const bool inside = sr >= 0 && sr < in[2];
                // For a row outside the image the pointer is formed from row 0, so it stays within
                // the buffer; it is not read in that case.
                const float* row = x + (n * in[2] + (inside ? sr : 0)) * in[3] * channels;
                float* target = y + ((n * outShape[2] + r) * outShape[3]) * pixelStride + dy * 2 * channels;
                for (int64_t c = 0; c < outShape[3]; ++c, target += pixelStride)
                    for (int64_t dx = 0; dx < 2; ++dx) {
                        const int64_t sc = 2 * c + dx - left;
                        float* to = target + dx * channels;
                        if (!inside || sc < 0 || sc >= in[3]) {
                            for (int64_t k = 0; k < channels; ++k)
                                to[k] = 0.0f;
                        } else {
                            const float* from = row + sc * channels;
                            for (int64_t k = 0; k < channels; ++k)
                                to[k] = from[k];
                        }
                    }
            }
}
} // namespace

// Folds each 2 x 2 block of a channels-last image, shifted down and right by the pads (zero
// outside), into the channels of the target: target channel (dy * 2 + dx) * C + c of pixel (y, x)
// is channel c of source pixel (2y + dy - top, 2x + dx - left).
void Builder::addSpaceToDepth(int from, int to, int64_t top, int64_t left)
{
    Impl::Step& step = addStep({from}, to);
    // The addresses are taken here and not in the lowering, since buffers are placed only after
    // all values are known. The shapes are copied into s.own, so a run does not look anything up.
    step.instantiate = [from, to, top, left](Impl& net, Impl::Step& s) {
        const Shape in = net.values[from].shape;
        const Shape outShape = net.values[to].shape;
        const float* x = net.data(from);
        float* y = net.data(to);
        s.own = [in, outShape, top, left, x, y] {
            if (in[1] == 3)
                spaceToDepth<3>(in, outShape, top, left, x, y);
            else
                spaceToDepth<0>(in, outShape, top, left, x, y);
        };
    };
}

// Copies a value into another of the same logical shape, rearranging the layout on the way.
void Builder::addCopy(int from, int to)
{
    Impl::Step& step = addStep({from}, to);
    step.instantiate = [from, to](Impl& net, Impl::Step& s) {
        const Impl::Value& source = net.values[from];
        const Impl::Value& target = net.values[to];
        StridedCopy copy;
        // The target is walked in its own memory order, and each of its axes brings the source's
        // stride for the same logical axis. For {1, 3, 2, 2} from row-major to channels-last, the
        // sizes are 1, 2, 2, 3 and the source strides 12, 2, 1, 4, so neighbouring target values
        // lie 4 apart in the source.
        copy.sizes = memoryShape(target.shape, target.layout);
        const std::vector<size_t> strides = logicalStrides(source.shape, source.layout);
        for (int axis : memoryAxes(target.shape.size(), target.layout))
            copy.sourceStrides.push_back(strides[axis]);
        const float* in = net.data(from);
        float* out = net.data(to);
        s.own = [copy, in, out] { copy(in, out); };
    };
}

bool Builder::clipBounds(const onnx::Node& node, float& low, float& high) const
{
    // Starts unbounded, then takes the attributes, then lets constant inputs override them; input
    // 1 is the lower bound and input 2 the upper. An empty name leaves its side as it was, so a
    // Clip with inputs x, nothing and 6 gives minus infinity and 6. On a false return one bound
    // may already have been changed, so callers must reset both or refuse.
    low = -std::numeric_limits<float>::infinity();
    high = std::numeric_limits<float>::infinity();
    if (const onnx::Attribute* a = node.attribute("min"))
        low = a->f;
    if (const onnx::Attribute* a = node.attribute("max"))
        high = a->f;
    for (size_t k = 1; k < node.inputs.size() && k < 3; ++k) {
        if (node.inputs[k].empty())
            continue;
        const onnx::Tensor* bound = constantOf(node.inputs[k]);
        if (bound == nullptr || bound->floats.size() != 1)
            return false;
        (k == 1 ? low : high) = bound->floats[0];
    }
    return true;
}

// When the one reader of `name` is a Relu or a Clip, that reader is folded into the step making
// `name`: returns its bounds and the name the clamped result goes by.
std::string Builder::fuseClamp(const std::string& name, float& low, float& high)
{
    low = -std::numeric_limits<float>::infinity();
    high = std::numeric_limits<float>::infinity();
    const auto readers = m_readers.find(name);
    // A graph output must keep its unclamped values, and with a second reader that one would
    // wrongly see clamped values.
    if (m_graphOutputs.count(name) != 0 || readers == m_readers.end() || readers->second.size() != 1)
        return name;
    const size_t index = readers->second.front();
    const onnx::Node& reader = m_graph.nodes[index];
    if (reader.opType == "Relu") {
        low = 0.0f;
    } else if (reader.opType != "Clip" || !clipBounds(reader, low, high)) {
        // clipBounds may have set one bound before it failed, and the caller applies whatever is
        // left here.
        low = -std::numeric_limits<float>::infinity();
        high = std::numeric_limits<float>::infinity();
        return name;
    }
    // From here on the clamp exists only in the caller's step. The caller has to register its
    // output under the returned name, since the unclamped name gets no value. Just one clamp is
    // taken: in a chain of Relu and Clip, the Clip is lowered as a step of its own.
    m_fused.insert(index);
    return reader.outputs.at(0);
}

void Builder::lower()
{
    // The order of the stages matters. Graph outputs and readers are collected before the first
    // node is lowered, because fusing and folding look ahead at who else reads a tensor. The
    // outputs come last, when each name has its value.
    if (m_graph.inputs.size() != 1)
        refuse("a graph of more than one input");
    const onnx::ValueInfo& input = m_graph.inputs.front();
    for (int64_t d : input.dims)
        if (d <= 0)
            refuse("an input of open size");
    m_net.inputValue = newValue(input.dims, Layout::RowMajor);
    m_net.values[m_net.inputValue].dedicated = true;
    m_valueOf[input.name] = m_net.inputValue;

    for (const onnx::ValueInfo& output : m_graph.outputs)
        m_graphOutputs.insert(output.name);
    // Records readers per input position, so that a double use by one node counts twice. Empty
    // names stand for omitted optional inputs.
    for (size_t k = 0; k < m_graph.nodes.size(); ++k)
        for (const std::string& name : m_graph.nodes[k].inputs)
            if (!name.empty() && constantOf(name) == nullptr)
                m_readers[name].push_back(k);

    for (size_t k = 0; k < m_graph.nodes.size(); ++k) {
        // A fused clamp already has its result registered by the step that absorbed it; lowering
        // it again would look for an input that has no value.
        if (m_fused.count(k) != 0)
            continue;
        const onnx::Node& node = m_graph.nodes[k];
        if (!node.domain.empty() && node.domain != "ai.onnx")
            refuse("an operator of domain " + node.domain);
        // Lets the lowering functions use outputs[0] without checking it.
        if (node.outputs.size() != 1)
            refuse(node.opType + " with other than one output");
        lowerNode(node);
    }

    std::vector<std::string> names;
    for (const onnx::ValueInfo& output : m_graph.outputs)
        names.push_back(output.name);
    // Sorted by name, the same order in which the OpenCV engine lists its outputs.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const int from = valueOf(name);
        // Each output gets a row-major value of its own, even when the source is row-major
        // already. The source may be an alias or be shared: two output names that an Identity
        // leads to one value still end in separate buffers.
        const int to = newValue(value(from).shape, Layout::RowMajor);
        m_net.values[to].dedicated = true;
        addCopy(from, to);
        m_net.outputValues.push_back(to);
        m_net.outputNames.push_back(name);
    }
}

void Builder::lowerNode(const onnx::Node& node)
{
    // An operator that is not listed refuses the whole network, because leaving it out would give
    // wrong results. Identity adds no step and only gives its input's value another name.
    const std::string& op = node.opType;
    if (op == "Conv")
        lowerConv(node);
    else if (op == "Add" || op == "Sub" || op == "Mul" || op == "Div")
        lowerBinary(node);
    else if (op == "Relu" || op == "Clip" || op == "Sigmoid" || op == "Sqrt" || op == "Atan")
        lowerUnary(node);
    else if (op == "PRelu")
        lowerPRelu(node);
    else if (op == "MaxPool")
        lowerMaxPool(node);
    else if (op == "Pad") {
        // Tries the ways that need no step first: padding inside the convolution, then inside the
        // addition. Both return false without recording anything when they do not apply, so the
        // general padding can still follow.
        if (!foldPad(node) && !deferChannelPad(node))
            lowerPad(node);
    } else if (op == "Resize")
        lowerResize(node);
    else if (op == "Transpose")
        lowerTranspose(node);
    else if (op == "Reshape")
        lowerReshape(node);
    else if (op == "Concat")
        lowerConcat(node);
    else if (op == "Slice")
        lowerSlice(node);
    else if (op == "Identity")
        m_valueOf[node.outputs[0]] = valueOf(node.inputs.at(0));
    else
        refuse("operator " + op);
}

void Builder::lowerConv(const onnx::Node& node)
{
    // The convolution is settled in stages: attributes, padding taken over from a Pad, layout and
    // shape checks, a following clamp, the optional folding of a wide kernel, and at last the
    // repacking of the weights. Later stages use the source, shape, strides and pads as the
    // earlier ones left them.
    const onnx::Tensor& weights = requireConstant(node, 1);
    if (weights.dims.size() != 4 || weights.dataType != 1)
        refuse("a convolution that is not two-dimensional");
    const onnx::Tensor* bias = nullptr;
    if (node.inputs.size() > 2 && !node.inputs[2].empty())
        bias = &requireConstant(node, 2);
    if (const onnx::Attribute* a = node.attribute("auto_pad"))
        if (!a->s.empty() && a->s != "NOTSET")
            refuse("a convolution with automatic padding");
    const int64_t groups = node.intAttribute("group", 1);
    std::vector<int64_t> strides = node.intsAttribute("strides");
    std::vector<int64_t> dilations = node.intsAttribute("dilations");
    std::vector<int64_t> pads = node.intsAttribute("pads");
    if (strides.empty())
        strides = {1, 1};
    if (dilations.empty())
        dilations = {1, 1};
    if (pads.empty())
        pads = {0, 0, 0, 0};
    if (strides.size() != 2 || dilations.size() != 2 || pads.size() != 4)
        refuse("a convolution with odd attributes");

    int source;
    // A folded Pad has no value of its own, so the convolution reads the Pad's source and adds the
    // Pad's amounts to its own. A Pad of 2 at the top and 3 at the bottom before a convolution
    // without pads gives 2 and 3 here.
    const auto folded = m_foldedPads.find(node.inputs[0]);
    if (folded != m_foldedPads.end()) {
        // The Pad's amounts were limited in foldPad. Limiting the convolution's own before the sum
        // keeps the additions from overflowing.
        for (int64_t p : pads)
            if (p < 0 || p > kMaxWindow)
                refuse("a convolution with a bad pad");
        source = folded->second.source;
        pads[0] += folded->second.top;
        pads[1] += folded->second.left;
        pads[2] += folded->second.bottom;
        pads[3] += folded->second.right;
    } else {
        source = valueOf(node.inputs[0]);
    }
    // XNNPACK's image operators take channels-last data. The shape stays logical all the same:
    // in[1] is the channel count in either layout.
    source = ensureLayout(source, Layout::Nhwc);
    Shape in = value(source).shape;
    const int64_t outChannels = weights.dims[0];
    int64_t groupIn = weights.dims[1];
    int64_t kh = weights.dims[2];
    int64_t kw = weights.dims[3];
    // The checks run from left to right: groups is known to be positive before it is used as a
    // divisor in the last one.
    if (in.size() != 4 || groups <= 0 || groups > in[1] || in[1] != groupIn * groups ||
        outChannels % groups != 0)
        refuse("a convolution whose channels do not match");
    if (bias != nullptr && static_cast<int64_t>(bias->floats.size()) != outChannels)
        refuse("a convolution bias of the wrong size");
    const Window window{{kh, kw},
                        {strides[0], strides[1]},
                        {dilations[0], dilations[1]},
                        {pads[0], pads[1], pads[2], pads[3]}};
    const Shape outShape = windowShape("a convolution", in, outChannels, window);

    float low, high;
    // Has to come before the name is registered, since a fused Relu or Clip changes the name under
    // which readers will look for this result.
    const std::string name = fuseClamp(node.outputs[0], low, high);
    const int out = newValue(outShape, Layout::Nhwc);
    m_valueOf[name] = out;

    const std::vector<float>* kernel = &weights.floats;
    std::vector<float> folded2x2;
    if (groups == 1 && in[1] <= kFoldedChannelsMax && strides[0] == 2 && strides[1] == 2 &&
        dilations[0] == 1 && dilations[1] == 1 && kh >= 5 && kw >= 5) {
        // A wide kernel striding over the few channels of an image: XNNPACK keeps a pointer per
        // output pixel and kernel tap (1.8 MB for the detector's first layer). The same sums come
        // from each 2 x 2 block of the padded image folded into channels and a kernel of half the
        // side, at stride 1, with a quarter of the taps.
        const Shape foldedShape{in[0], 4 * in[1], outShape[2] + (kh + 1) / 2 - 1,
                                outShape[3] + (kw + 1) / 2 - 1};
        // The sides are chosen so that a stride-1 convolution without pads gives the output size
        // already worked out. With a kernel of 7 and an output side of 112, the folded kernel is 4
        // and the folded side 112 + 4 - 1 = 115, which gives 115 - 4 + 1 = 112 again.
        const int foldedValue = newValue(foldedShape, Layout::Nhwc);
        addSpaceToDepth(source, foldedValue, pads[0], pads[1]);
        const int64_t channels = in[1];
        const int64_t foldedH = (kh + 1) / 2;
        const int64_t foldedW = (kw + 1) / 2;
        // The zeros matter for odd kernels. A side of 7 folds to 4 places of 2 taps, and the
        // eighth tap has no weight to receive, so it must contribute nothing.
        folded2x2.assign(static_cast<size_t>(outChannels * 4 * channels * foldedH * foldedW), 0.0f);
        for (int64_t o = 0; o < outChannels; ++o)
            for (int64_t c = 0; c < channels; ++c)
                for (int64_t y = 0; y < kh; ++y)
                    for (int64_t x = 0; x < kw; ++x) {
                        // Must match the channel order of addSpaceToDepth, or weights would meet
                        // the wrong pixels. With three channels, tap y = 3, x = 2 of channel 1
                        // goes to folded channel (1 * 2 + 0) * 3 + 1 = 7 at place (1, 1).
                        const int64_t i = ((y % 2) * 2 + x % 2) * channels + c;
                        folded2x2[static_cast<size_t>(((o * 4 * channels + i) * foldedH + y / 2) * foldedW +
                                                      x / 2)] =
                            weights.floats[static_cast<size_t>(((o * channels + c) * kh + y) * kw + x)];
                    }
        kernel = &folded2x2;
        // From here the convolution works on the folded image. The pads become zero because the
        // folding step has already put them into the image, and the stride of 2 is contained in
        // the 2 x 2 blocks.
        source = foldedValue;
        in = foldedShape;
        groupIn = 4 * channels;
        kh = foldedH;
        kw = foldedW;
        strides = {1, 1};
        pads = {0, 0, 0, 0};
    }

    // XNNPACK wants each output channel's kernel as height x width x input channels.
    std::vector<float> packed(kernel->size());
    // i counts the input channels within one group, so grouped convolutions go through the same
    // loops as ordinary ones.
    for (int64_t o = 0; o < outChannels; ++o)
        for (int64_t i = 0; i < groupIn; ++i)
            for (int64_t y = 0; y < kh; ++y)
                for (int64_t x = 0; x < kw; ++x)
                    packed[((o * kh + y) * kw + x) * groupIn + i] =
                        (*kernel)[((o * groupIn + i) * kh + y) * kw + x];
    std::vector<float> biasValues = bias != nullptr ? bias->floats : std::vector<float>{};

    Impl::Step& step = addStep({source}, out);
    // The packed weights and the bias move into the closure because the operator is created only
    // after this function has returned.
    step.instantiate = [=, packed = std::move(packed), biasValues = std::move(biasValues)](Impl& net,
                                                                                           Impl::Step& s) {
        // ONNX lists pads as top, left, bottom, right, but XNNPACK expects top, right, bottom,
        // left, hence the indices 0, 3, 2, 1. The fused bounds go in as the operator's output
        // range; they are infinite when nothing was fused.
        check(xnn_create_convolution2d_nhwc_f32(
                  static_cast<uint32_t>(pads[0]), static_cast<uint32_t>(pads[3]),
                  static_cast<uint32_t>(pads[2]), static_cast<uint32_t>(pads[1]), static_cast<uint32_t>(kh),
                  static_cast<uint32_t>(kw), static_cast<uint32_t>(strides[0]),
                  static_cast<uint32_t>(strides[1]), static_cast<uint32_t>(dilations[0]),
                  static_cast<uint32_t>(dilations[1]), static_cast<uint32_t>(groups),
                  static_cast<size_t>(groupIn), static_cast<size_t>(outChannels / groups),
                  static_cast<size_t>(in[1]), static_cast<size_t>(outChannels), packed.data(),
                  biasValues.empty() ? nullptr : biasValues.data(), low, high, 0, &s.op),
              "a convolution");
        check(xnn_setup_convolution2d_nhwc_f32(s.op, static_cast<size_t>(in[0]), static_cast<size_t>(in[2]),
                                               static_cast<size_t>(in[3]), net.data(source), net.data(out),
                                               nullptr),
              "a convolution's buffers");
    };
}

void Builder::lowerBinary(const onnx::Node& node)
{
    if (node.inputs.size() != 2)
        refuse(node.opType + " without two inputs");
    // Comes first because the output of a deferred channel Pad has no value, and the general path
    // would refuse it as a tensor that was never made.
    if (lowerPaddedAdd(node))
        return;
    const onnx::Tensor* constants[2] = {constantOf(node.inputs[0]), constantOf(node.inputs[1])};
    if (constants[0] != nullptr && constants[1] != nullptr)
        refuse(node.opType + " of two constants");
    int sources[2] = {-1, -1};
    Shape shapes[2];
    for (int k = 0; k < 2; ++k) {
        if (constants[k] != nullptr) {
            if (constants[k]->dataType != 1)
                refuse(node.opType + " of a non-float constant");
            if (constants[k]->elementCount() == 0)
                refuse(node.opType + " of an empty constant");
            shapes[k] = constants[k]->dims;
        } else {
            sources[k] = valueOf(node.inputs[k]);
            shapes[k] = value(sources[k]).shape;
        }
    }
    // The first computed input decides the layout of the result. At least one exists, since two
    // constants were refused above.
    const int lead = sources[0] >= 0 ? 0 : 1;
    const Layout layout = value(sources[lead]).layout;
    const Shape outShape = broadcastShapes(shapes[0], shapes[1]);
    // A computed input must already have the output's rank, because its layout is carried over to
    // the result. Constants may have fewer dimensions and are widened below.
    if (shapes[lead].size() != outShape.size())
        refuse(node.opType + " that widens its input");
    if (sources[1 - lead] >= 0) {
        if (shapes[1 - lead].size() != outShape.size())
            refuse(node.opType + " that widens its input");
        sources[1 - lead] = ensureLayout(sources[1 - lead], layout);
    }

    // Inputs as XNNPACK sees them: memory shapes of the output's rank.
    std::vector<size_t> memory[2];
    const float* constantData[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        // Broadcasting lines shapes up from the right, so missing dimensions are ones in front. A
        // constant of {3, 1, 1} beside an image {1, 3, 8, 8} becomes {1, 3, 1, 1}, and {1, 1, 1,
        // 3} in channels-last memory.
        Shape padded = shapes[k];
        padded.insert(padded.begin(), outShape.size() - padded.size(), 1);
        memory[k] = memoryShape(padded, layout);
        if (constants[k] != nullptr) {
            // Constants arrive row-major and are rearranged once, here, so the running network has
            // no extra copy to make. The net keeps the data, because the step holds only a pointer
            // to it.
            std::vector<float> data(constants[k]->floats.size());
            StridedCopy copy;
            copy.sizes = memory[k];
            const std::vector<size_t> strides = logicalStrides(padded, Layout::RowMajor);
            for (int axis : memoryAxes(padded.size(), layout))
                copy.sourceStrides.push_back(strides[axis]);
            copy(constants[k]->floats.data(), data.data());
            constantData[k] = m_net.keep(std::move(data));
        }
    }

    float low, high;
    const std::string name = fuseClamp(node.outputs[0], low, high);
    const int out = newValue(outShape, layout);
    m_valueOf[name] = out;
    const std::string op = node.opType;
    std::vector<int> reads;
    for (int k = 0; k < 2; ++k)
        if (sources[k] >= 0)
            reads.push_back(sources[k]);
    Impl::Step& step = addStep(reads, out);
    // Only an input of the output's full shape may share its buffer. A broadcast input is read
    // again for later elements and would by then be overwritten.
    for (int k = 0; k < 2; ++k)
        if (sources[k] >= 0 && memory[k] == memoryShape(outShape, layout))
            step.inPlace.push_back(sources[k]);
    // The operator is created and set up by two separate chains on op. They must pick the same
    // kind, because a setup function only accepts operators made by its matching create function.
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        if (op == "Add")
            check(xnn_create_add_nd_f32(low, high, 0, &s.op), "an addition");
        else if (op == "Sub")
            check(xnn_create_subtract_nd_f32(low, high, 0, &s.op), "a subtraction");
        else if (op == "Mul")
            check(xnn_create_multiply_nd_f32(low, high, 0, &s.op), "a multiplication");
        else
            check(xnn_create_divide_nd_f32(low, high, 0, &s.op), "a division");
        const float* in[2];
        for (int k = 0; k < 2; ++k)
            in[k] = sources[k] >= 0 ? net.data(sources[k]) : constantData[k];
        xnn_status status;
        if (op == "Add")
            status = xnn_setup_add_nd_f32(s.op, memory[0].size(), memory[0].data(), memory[1].size(),
                                          memory[1].data(), in[0], in[1], net.data(out), nullptr);
        else if (op == "Sub")
            status = xnn_setup_subtract_nd_f32(s.op, memory[0].size(), memory[0].data(), memory[1].size(),
                                               memory[1].data(), in[0], in[1], net.data(out), nullptr);
        else if (op == "Mul")
            status = xnn_setup_multiply_nd_f32(s.op, memory[0].size(), memory[0].data(), memory[1].size(),
                                               memory[1].data(), in[0], in[1], net.data(out), nullptr);
        else
            status = xnn_setup_divide_nd_f32(s.op, memory[0].size(), memory[0].data(), memory[1].size(),
                                             memory[1].data(), in[0], in[1], net.data(out), nullptr);
        check(status, "an element-wise step's buffers");
    };
}

void Builder::lowerUnary(const onnx::Node& node)
{
    const int source = valueOf(node.inputs.at(0));
    // Each element is handled alone, so the output keeps the input's shape and layout and no
    // conversion is needed. This is a copy because newValue on the next line may move the values.
    const Impl::Value in = value(source);
    const int out = newValue(in.shape, in.layout);
    m_valueOf[node.outputs[0]] = out;
    const size_t count = countOf(in.shape);
    const std::string op = node.opType;
    // These are the bounds of Relu. For a Clip, clipBounds replaces both, starting from
    // infinities, so a Clip without a lower bound is not cut at zero.
    float low = 0.0f, high = std::numeric_limits<float>::infinity();
    if (op == "Clip" && !clipBounds(node, low, high))
        refuse("Clip with computed bounds");
    Impl::Step& step = addStep({source}, out);
    step.inPlace.push_back(source);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        const float* x = net.data(source);
        float* y = net.data(out);
        // Atan is computed by a plain loop, so it returns with s.own set and without creating an
        // operator.
        if (op == "Atan") {
            s.own = [x, y, count] {
                for (size_t k = 0; k < count; ++k)
                    y[k] = std::atan(x[k]);
            };
            return;
        }
        if (op == "Relu" || op == "Clip") {
            // The whole tensor is passed as one row of count channels, which makes one contiguous
            // run of it whatever its rank.
            check(xnn_create_clamp_nc_f32(count, count, count, low, high, 0, &s.op), "a clamp");
            check(xnn_setup_clamp_nc_f32(s.op, 1, x, y, nullptr), "a clamp's buffers");
        } else if (op == "Sigmoid") {
            check(xnn_create_sigmoid_nc_f32(count, count, count, 0, &s.op), "a sigmoid");
            check(xnn_setup_sigmoid_nc_f32(s.op, 1, x, y, nullptr), "a sigmoid's buffers");
        } else {
            check(xnn_create_square_root_nc_f32(count, count, count, 0, &s.op), "a square root");
            check(xnn_setup_square_root_nc_f32(s.op, 1, x, y, nullptr), "a square root's buffers");
        }
    };
}

void Builder::lowerPRelu(const onnx::Node& node)
{
    // The slopes belong to channels, so the channels must be innermost for the operator to apply
    // them pixel by pixel.
    const int source = ensureLayout(valueOf(node.inputs.at(0)), Layout::Nhwc);
    const onnx::Tensor& slope = requireConstant(node, 1);
    const Shape shape = value(source).shape;
    if (shape.size() != 4)
        refuse("PRelu on other than an image");
    const size_t channels = static_cast<size_t>(shape[1]);
    std::vector<float> slopes;
    // Only the number of slopes is checked, so {C, 1, 1} and {1, C, 1, 1} both pass. A single
    // slope is repeated for every channel.
    if (slope.floats.size() == channels)
        slopes = slope.floats;
    else if (slope.floats.size() == 1)
        slopes.assign(channels, slope.floats[0]);
    else
        refuse("PRelu slopes that are not per channel");
    const int out = newValue(shape, Layout::Nhwc);
    m_valueOf[node.outputs[0]] = out;
    // Batch, height and width together: {1, 16, 28, 28} gives 12544 / 16 = 784 pixels of 16
    // channels.
    const size_t pixels = countOf(shape) / channels;
    Impl::Step& step = addStep({source}, out);
    step.inPlace.push_back(source);
    step.instantiate = [=, slopes = std::move(slopes)](Impl& net, Impl::Step& s) {
        check(xnn_create_prelu_nc_f32(channels, channels, channels, slopes.data(), 0, &s.op), "a PRelu");
        check(xnn_setup_prelu_nc_f32(s.op, pixels, net.data(source), net.data(out), nullptr),
              "a PRelu's buffers");
    };
}

void Builder::lowerMaxPool(const onnx::Node& node)
{
    // Rounding the output size up is refused because it would change the output shape.
    if (node.intAttribute("ceil_mode", 0) != 0 || node.intAttribute("storage_order", 0) != 0)
        refuse("MaxPool with rounding up");
    if (const onnx::Attribute* a = node.attribute("auto_pad"))
        if (!a->s.empty() && a->s != "NOTSET")
            refuse("MaxPool with automatic padding");
    const std::vector<int64_t> kernel = node.intsAttribute("kernel_shape");
    std::vector<int64_t> strides = node.intsAttribute("strides");
    std::vector<int64_t> pads = node.intsAttribute("pads");
    std::vector<int64_t> dilations = node.intsAttribute("dilations");
    if (strides.empty())
        strides = {1, 1};
    if (pads.empty())
        pads = {0, 0, 0, 0};
    if (dilations.empty())
        dilations = {1, 1};
    if (kernel.size() != 2 || strides.size() != 2 || pads.size() != 4 || dilations.size() != 2)
        refuse("MaxPool that is not two-dimensional");
    const int source = ensureLayout(valueOf(node.inputs.at(0)), Layout::Nhwc);
    const Shape in = value(source).shape;
    // ensureLayout hands back values of other ranks unchanged, so the rank still has to be checked
    // before in[1] to in[3] are used.
    if (in.size() != 4)
        refuse("MaxPool of other than an image");
    const Window window{{kernel[0], kernel[1]},
                        {strides[0], strides[1]},
                        {dilations[0], dilations[1]},
                        {pads[0], pads[1], pads[2], pads[3]}};
    const int out = newValue(windowShape("MaxPool", in, in[1], window), Layout::Nhwc);
    m_valueOf[node.outputs[0]] = out;
    Impl::Step& step = addStep({source}, out);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        const size_t channels = static_cast<size_t>(in[1]);
        // The pads go in as top, right, bottom, left, as for the convolution. The infinite range
        // means no clamping: a Relu after the pooling is not fused but becomes its own step.
        check(xnn_create_max_pooling2d_nhwc_f32(
                  static_cast<uint32_t>(pads[0]), static_cast<uint32_t>(pads[3]),
                  static_cast<uint32_t>(pads[2]), static_cast<uint32_t>(pads[1]),
                  static_cast<uint32_t>(kernel[0]), static_cast<uint32_t>(kernel[1]),
                  static_cast<uint32_t>(strides[0]), static_cast<uint32_t>(strides[1]),
                  static_cast<uint32_t>(dilations[0]), static_cast<uint32_t>(dilations[1]), channels,
                  channels, channels, -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity(), 0, &s.op),
              "a max pooling");
        check(xnn_setup_max_pooling2d_nhwc_f32(s.op, static_cast<size_t>(in[0]), static_cast<size_t>(in[2]),
                                               static_cast<size_t>(in[3]), net.data(source), net.data(out),
                                               nullptr),
              "a max pooling's buffers");
    };
}

// Pads as begins then ends per axis, from the inputs of opset 11 or the attributes of earlier sets.
void Builder::readPad(const onnx::Node& node, std::vector<int64_t>& pads, float& fill) const
{
    // Constant inputs win over attributes, so both forms of Pad come out alike. For an image, {0,
    // 0, 2, 2, 0, 0, 3, 3} means 2 at the top and left and 3 at the bottom and right. The length
    // of pads is not checked here, so callers that index it must check it.
    if (const onnx::Attribute* a = node.attribute("mode"))
        if (!a->s.empty() && a->s != "constant")
            refuse("Pad other than with a constant");
    pads = node.intsAttribute("pads");
    if (node.inputs.size() > 1)
        pads = requireConstant(node, 1).ints;
    fill = 0.0f;
    if (const onnx::Attribute* a = node.attribute("value"))
        fill = a->f;
    if (node.inputs.size() > 2 && !node.inputs[2].empty()) {
        const onnx::Tensor& t = requireConstant(node, 2);
        if (t.floats.size() != 1)
            refuse("Pad with a value that is not one number");
        fill = t.floats[0];
    }
}

// A zero Pad of the image sides whose one reader is a convolution becomes that convolution's padding.
bool Builder::foldPad(const onnx::Node& node)
{
    const onnx::Node* only = soleReader(node.outputs[0]);
    if (only == nullptr)
        return false;
    const onnx::Node& reader = *only;
    // The padded tensor must be the convolution's image. As its weights or bias it could not
    // become padding.
    if (reader.opType != "Conv" || reader.inputs.empty() || reader.inputs[0] != node.outputs[0])
        return false;
    std::vector<int64_t> pads;
    float fill = 0.0f;
    readPad(node, pads, fill);
    // Entries 0, 1, 4 and 5 belong to batch and channels, which a convolution cannot pad. The fill
    // must be zero because that is what a convolution assumes outside its image.
    if (pads.size() != 8 || fill != 0.0f || pads[0] != 0 || pads[1] != 0 || pads[4] != 0 || pads[5] != 0)
        return false;
    for (int64_t p : pads)
        if (p < 0 || p > kMaxWindow)
            return false;
    // Nothing is stored under the Pad's name in m_valueOf. That works only because the convolution
    // is the sole reader and looks in m_foldedPads first.
    m_foldedPads[node.outputs[0]] = FoldedPad{valueOf(node.inputs.at(0)), pads[2], pads[3], pads[6], pads[7]};
    return true;
}

// A zero Pad that only widens the channels of an image, read by nothing but an addition of two
// computed images (a residual joining a wider block), is left to that addition.
bool Builder::deferChannelPad(const onnx::Node& node)
{
    const onnx::Node* only = soleReader(node.outputs[0]);
    if (only == nullptr)
        return false;
    const onnx::Node& reader = *only;
    // The addition must have two different computed inputs, because lowerPaddedAdd reads both as
    // images and knows no constants.
    if (reader.opType != "Add" || reader.inputs.size() != 2 || reader.inputs[0] == reader.inputs[1] ||
        constantOf(reader.inputs[0]) != nullptr || constantOf(reader.inputs[1]) != nullptr)
        return false;
    std::vector<int64_t> pads;
    float fill = 0.0f;
    readPad(node, pads, fill);
    const int source = valueOf(node.inputs.at(0));
    const Impl::Value& in = value(source);
    // Channels-last is required because the addition later steps through this source with its
    // channels innermost, without converting it.
    if (pads.size() != 8 || fill != 0.0f || in.shape.size() != 4 || in.layout != Layout::Nhwc)
        return false;
    // Entry 5 is the end pad of the channels, so the zeros follow the real channels. Widening 32
    // channels to 64 is {0, 0, 0, 0, 0, 32, 0, 0}; zeros in front would shift the channels and are
    // not deferred.
    for (size_t k = 0; k < pads.size(); ++k)
        if (pads[k] != 0 && k != 5)
            return false;
    if (pads[5] <= 0 || pads[5] > kMaxWindow)
        return false;
    m_channelPads[node.outputs[0]] = source;
    return true;
}

// The addition of an image and a narrower one widened with zero channels, in one pass that adds
// the narrower one's channels where it has them: the same sums as adding the padded copy.
bool Builder::lowerPaddedAdd(const onnx::Node& node)
{
    // Finds which of the two inputs was deferred. If neither was, this is an ordinary addition and
    // lowerBinary carries on.
    int padded = -1;
    for (int k = 0; k < 2; ++k)
        if (m_channelPads.count(node.inputs[k]) != 0)
            padded = k;
    if (padded < 0)
        return false;
    const int narrow = m_channelPads.at(node.inputs[padded]);
    const int wide = ensureLayout(valueOf(node.inputs[1 - padded]), Layout::Nhwc);
    const Shape shape = value(wide).shape;
    const Shape narrowShape = value(narrow).shape;
    // Both images need the same batch, height and width, because one pixel counter runs through
    // both. The wide one must have more channels, so that the second inner loop has the remainder
    // to fill.
    if (shape.size() != 4 || shape[0] != narrowShape[0] || shape[2] != narrowShape[2] ||
        shape[3] != narrowShape[3] || shape[1] <= narrowShape[1])
        refuse("an addition of a widened image of another size");
    float low, high;
    const std::string name = fuseClamp(node.outputs[0], low, high);
    const int out = newValue(shape, Layout::Nhwc);
    m_valueOf[name] = out;
    Impl::Step& step = addStep({wide, narrow}, out);
    // Only the wide image may share the output's buffer, since it has the same shape and each
    // element is read just before it is written. The narrow one has another pixel stride, so
    // writing over it would destroy pixels not yet read.
    step.inPlace.push_back(wide);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        const size_t pixels = static_cast<size_t>(shape[0] * shape[2] * shape[3]);
        const size_t channels = static_cast<size_t>(shape[1]);
        const size_t narrowChannels = static_cast<size_t>(narrowShape[1]);
        const float* a = net.data(wide);
        const float* b = net.data(narrow);
        float* y = net.data(out);
        s.own = [=] {
            for (size_t p = 0; p < pixels; ++p) {
                const float* aPixel = a + p * channels;
                const float* bPixel = b + p * narrowChannels;
                float* yPixel = y + p * channels;
                for (size_t c = 0; c < narrowChannels; ++c)
                    yPixel[c] = std::min(std::max(aPixel[c] + bPixel[c], low), high);
                // These channels would have had zero added, so the wide image's values pass
                // through. They still need the clamp, because a fused Relu or Clip applies to the
                // whole sum.
                for (size_t c = narrowChannels; c < channels; ++c)
                    yPixel[c] = std::min(std::max(aPixel[c], low), high);
            }
        };
    };
    return true;
}

void Builder::lowerPad(const onnx::Node& node)
{
    std::vector<int64_t> pads;
    float fill = 0.0f;
    readPad(node, pads, fill);
    const int source = valueOf(node.inputs.at(0));
    const Impl::Value in = value(source);
    const size_t rank = in.shape.size();
    const int out = newValue(padShape(in.shape, pads), in.layout);
    m_valueOf[node.outputs[0]] = out;
    std::vector<size_t> before, after;
    // The pads come in logical axis order and the operator wants memory order. For a channels-last
    // image, padding of height and width moves from places 2 and 3 to places 1 and 2.
    for (int axis : memoryAxes(rank, in.layout)) {
        before.push_back(static_cast<size_t>(pads[axis]));
        after.push_back(static_cast<size_t>(pads[rank + axis]));
    }
    std::vector<size_t> inMemory = memoryShape(in.shape, in.layout);
    // An unpadded axis joins the one outside it: XNNPACK pads row by row, and rows of three
    // colour values cost ten times what whole image rows do.
    for (size_t k = inMemory.size(); k-- > 1;) {
        if (before[k] != 0 || after[k] != 0)
            continue;
        // Memory sides 1, 8, 8, 3 with pads 0, 2, 2, 0 become 1, 8, 24 with pads 0, 2, 6: the
        // channels join the width, and two pixels of padding become six values. Running from the
        // last axis inwards keeps the remaining indices valid after an erase, and the side has to
        // be multiplied in before it is erased.
        inMemory[k - 1] *= inMemory[k];
        before[k - 1] *= inMemory[k];
        after[k - 1] *= inMemory[k];
        inMemory.erase(inMemory.begin() + static_cast<std::ptrdiff_t>(k));
        before.erase(before.begin() + static_cast<std::ptrdiff_t>(k));
        after.erase(after.begin() + static_cast<std::ptrdiff_t>(k));
    }
    Impl::Step& step = addStep({source}, out);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        // The operator works on raw 32-bit values, so the fill is passed as the bits of the float
        // and not converted to an integer.
        uint32_t bits;
        std::memcpy(&bits, &fill, sizeof bits);
        check(xnn_create_constant_pad_nd_x32(&bits, 0, &s.op), "a padding");
        check(xnn_setup_constant_pad_nd_x32(s.op, inMemory.size(), inMemory.data(), before.data(),
                                            after.data(), net.data(source), net.data(out), nullptr),
              "a padding's buffers");
    };
}

namespace {
// Where each output position of one axis reads, with half-pixel centres clamped to the edges.
struct BilinearAxis {
    size_t from;
    size_t to;
    std::vector<size_t> low;
    std::vector<size_t> high;
    std::vector<float> weight;

    // From 2 to 4 places the scale is 0.5. Position 0 lands at -0.25 and is clamped to 0; position
    // 1 lands at 0.25 and blends places 0 and 1 with weight 0.25. Position 3 lands at 1.25, where
    // low and high are both the last place, so its weight has no effect and no read goes past the
    // edge.
    BilinearAxis(size_t inSide, size_t outSide) : from(inSide), to(outSide)
    {
        const float scale = static_cast<float>(inSide) / static_cast<float>(outSide);
        for (size_t k = 0; k < outSide; ++k) {
            const float at = std::max((static_cast<float>(k) + 0.5f) * scale - 0.5f, 0.0f);
            const size_t lower = std::min(static_cast<size_t>(at), inSide - 1);
            low.push_back(lower);
            high.push_back(std::min(lower + 1, inSide - 1));
            weight.push_back(at - static_cast<float>(lower));
        }
    }
};
} // namespace

void Builder::lowerResize(const onnx::Node& node)
{
    const onnx::Attribute* mode = node.attribute("mode");
    const onnx::Attribute* transform = node.attribute("coordinate_transformation_mode");
    // The position tables below are built for exactly this rule; another mode would give shifted
    // or differently blended pixels.
    if (mode == nullptr || mode->s != "linear" || transform == nullptr || transform->s != "half_pixel")
        refuse("Resize other than linear with half-pixel centres");
    const int source = ensureLayout(valueOf(node.inputs.at(0)), Layout::Nhwc);
    const Shape in = value(source).shape;
    if (in.size() != 4)
        refuse("Resize of other than an image");
    Shape outShape = in;
    // Explicit sizes take precedence. The scales are used only when the sizes are left out.
    if (node.inputs.size() > 3 && !node.inputs[3].empty()) {
        const onnx::Tensor& sizes = requireConstant(node, 3);
        if (sizes.ints.size() != 4)
            refuse("Resize sizes of the wrong rank");
        outShape = Shape(sizes.ints.begin(), sizes.ints.end());
    } else {
        outShape = resizeShape(in, requireConstant(node, 2).floats);
    }
    // Only height and width may change, because the loops blend rows and columns and copy batch
    // and channels one to one.
    if (outShape[0] != in[0] || outShape[1] != in[1] || outShape[2] <= 0 || outShape[3] <= 0)
        refuse("Resize of other than the image sides");
    const int out = newValue(outShape, Layout::Nhwc);
    m_valueOf[node.outputs[0]] = out;
    Impl::Step& step = addStep({source}, out);
    // Done here rather than by XNNPACK, whose resize keeps four pointers and two weights for every
    // output pixel: 1.5 MB for the head-pose network's upscaled input.
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        // The tables are worked out once, when the step is set up, and reused by each run.
        const BilinearAxis rows(static_cast<size_t>(in[2]), static_cast<size_t>(outShape[2]));
        const BilinearAxis cols(static_cast<size_t>(in[3]), static_cast<size_t>(outShape[3]));
        const size_t images = static_cast<size_t>(in[0]);
        const size_t channels = static_cast<size_t>(in[1]);
        const float* x = net.data(source);
        float* y = net.data(out);
        // Each source row is blended across once, then the output rows between two of them: the
        // same sums in the same order as blending the four corners per output pixel.
        const size_t outRow = cols.to * channels;
        // Scratch space for one image, blended across but still with its source rows: from 112 x
        // 112 to 224 x 224 with 3 channels that is 112 rows of 672 values. Sharing it lets the
        // closure be copied without copying the buffer, but it also means that two runs of this
        // step must not overlap.
        auto across = std::make_shared<std::vector<float>>(rows.from * outRow);
        s.own = [rows, cols, images, channels, outRow, across, x, y] {
            const size_t inRow = cols.from * channels;
            float* blended = across->data();
            float* target = y;
            for (size_t n = 0; n < images; ++n) {
                const float* image = x + n * rows.from * inRow;
                // First pass: widens each source row to the output width. It has to finish for the
                // image before the second pass, which reads pairs of these rows.
                for (size_t r = 0; r < rows.from; ++r) {
                    const float* source = image + r * inRow;
                    float* row = blended + r * outRow;
                    for (size_t c = 0; c < cols.to; ++c) {
                        const float* left = source + cols.low[c] * channels;
                        const float* right = source + cols.high[c] * channels;
                        const float wx = cols.weight[c];
                        for (size_t k = 0; k < channels; ++k)
                            row[c * channels + k] = left[k] + wx * (right[k] - left[k]);
                    }
                }
                // Second pass: each output row lies between two widened rows. target runs on over
                // all images, which lie one behind the other in the output.
                for (size_t r = 0; r < rows.to; ++r) {
                    const float* upper = blended + rows.low[r] * outRow;
                    const float* lower = blended + rows.high[r] * outRow;
                    const float wy = rows.weight[r];
                    for (size_t k = 0; k < outRow; ++k)
                        target[k] = upper[k] + wy * (lower[k] - upper[k]);
                    target += outRow;
                }
            }
        };
    };
}

void Builder::lowerTranspose(const onnx::Node& node)
{
    const int source = valueOf(node.inputs.at(0));
    const Impl::Value in = value(source);
    const size_t rank = in.shape.size();
    std::vector<int64_t> perm = node.intsAttribute("perm");
    // Without a permutation ONNX reverses the axes.
    if (perm.empty())
        for (size_t k = rank; k-- > 0;)
            perm.push_back(static_cast<int64_t>(k));
    const Shape outShape = transposeShape(in.shape, perm);
    // Often only the layout changes its name: the bytes stay, and so does the storage.
    const std::vector<int> inOrder = nonUnitOrder(in.shape, in.layout);
    // For each layout the output could have, this lists the source axes in the order the output's
    // memory would walk them, leaving out sides of 1. If that is how the source already lies, an
    // alias is enough. A channels-last image under the permutation 0, 2, 3, 1 walks height, width,
    // channels as a row-major result, which is its present order. Channels-last is tried first, so
    // an image given as height, width, channels and moved by 0, 3, 1, 2 becomes one without a
    // copy.
    for (Layout layout : {Layout::Nhwc, Layout::RowMajor}) {
        std::vector<int> order;
        for (int axis : memoryAxes(rank, layout))
            if (outShape[axis] != 1)
                order.push_back(static_cast<int>(perm[axis]));
        if (order == inOrder && (layout == Layout::RowMajor || rank == 4)) {
            m_valueOf[node.outputs[0]] = aliasOf(source, outShape, layout);
            return;
        }
    }
    // No layout fits the existing bytes, so they have to move.
    const int out = newValue(outShape, Layout::RowMajor);
    m_valueOf[node.outputs[0]] = out;
    Impl::Step& step = addStep({source}, out);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        const Impl::Value& from = net.values[source];
        StridedCopy copy;
        copy.sizes = memoryShape(outShape, Layout::RowMajor);
        const std::vector<size_t> strides = logicalStrides(from.shape, from.layout);
        // Output axis k runs along source axis perm[k]. The strides come from the source's real
        // layout, so a channels-last source needs no conversion beforehand.
        for (size_t k = 0; k < rank; ++k)
            copy.sourceStrides.push_back(strides[perm[k]]);
        const float* x = net.data(source);
        float* y = net.data(out);
        s.own = [copy, x, y] { copy(x, y); };
    };
}

void Builder::lowerReshape(const onnx::Node& node)
{
    // Reshape keeps the elements in logical order, and only in row-major is that also their order
    // in memory. Reinterpreting channels-last bytes would mix up channels and positions.
    const int source = ensureLayout(valueOf(node.inputs.at(0)), Layout::RowMajor);
    const Shape in = value(source).shape;
    const onnx::Tensor& target = requireConstant(node, 1);
    const Shape outShape = reshapeShape(in, target.ints);
    // A four-dimensional result is row-major: the bytes are those of the row-major source.
    m_valueOf[node.outputs[0]] = aliasOf(source, outShape, Layout::RowMajor);
}

void Builder::lowerConcat(const onnx::Node& node)
{
    if (node.inputs.empty())
        refuse("Concat of nothing");
    std::vector<int> sources;
    for (const std::string& name : node.inputs) {
        if (constantOf(name) != nullptr)
            refuse("Concat of a constant");
        sources.push_back(valueOf(name));
    }
    // All inputs follow the layout of the first, since the runs copied below must mean the same in
    // each of them.
    const Layout layout = value(sources[0]).layout;
    for (int& s : sources)
        s = ensureLayout(s, layout);
    Shape outShape = value(sources[0]).shape;
    const int64_t rank = static_cast<int64_t>(outShape.size());
    int64_t axis = node.intAttribute("axis", 0);
    if (axis < 0)
        axis += rank;
    if (axis < 0 || axis >= rank)
        refuse("Concat along a missing axis");
    // Starts at zero and grows by each input's side, the first input's included.
    outShape[axis] = 0;
    for (int s : sources) {
        const Shape& shape = value(s).shape;
        if (static_cast<int64_t>(shape.size()) != rank)
            refuse("Concat of different ranks");
        for (int64_t k = 0; k < rank; ++k)
            if (k != axis && shape[k] != value(sources[0]).shape[k])
                refuse("Concat of different sides");
        outShape[axis] += shape[axis];
    }
    const int out = newValue(outShape, layout);
    m_valueOf[node.outputs[0]] = out;
    // In memory, every input contributes one run per step of the axes outside the joined one.
    const std::vector<int> axes = memoryAxes(outShape.size(), value(out).layout);
    // The joined axis is looked up by its place in memory, not in the logical shape: channels are
    // logical axis 1 but the last axis of a channels-last image.
    const size_t memoryAxis = static_cast<size_t>(std::find(axes.begin(), axes.end(), axis) - axes.begin());
    const std::vector<size_t> outMemory = memoryShape(outShape, value(out).layout);
    // Joining images of 2 and 3 channels at 4 x 4 in channels-last gives outer = 16 and runs of 2
    // and 3 values, so the copy alternates between the inputs pixel by pixel. For one row-major
    // image joined by channels, outer is 1 and each input is a single block.
    size_t outer = 1;
    for (size_t k = 0; k < memoryAxis; ++k)
        outer *= outMemory[k];
    std::vector<size_t> runs;
    for (int s : sources)
        runs.push_back(countOf(value(s).shape) / outer);
    Impl::Step& step = addStep(sources, out);
    step.instantiate = [=](Impl& net, Impl::Step& st) {
        std::vector<const float*> from;
        for (int s : sources)
            from.push_back(net.data(s));
        float* to = net.data(out);
        st.own = [from, runs, outer, to] {
            // A local pointer, so that each run starts at the beginning of the output again.
            float* y = to;
            for (size_t o = 0; o < outer; ++o)
                for (size_t k = 0; k < from.size(); ++k) {
                    std::memcpy(y, from[k] + o * runs[k], runs[k] * sizeof(float));
                    y += runs[k];
                }
        };
    };
}

void Builder::lowerSlice(const onnx::Node& node)
{
    const int source = valueOf(node.inputs.at(0));
    const Impl::Value in = value(source);
    const int64_t rank = static_cast<int64_t>(in.shape.size());
    // The inputs are starts, ends, axes and steps, and the last two may be missing. Without axes,
    // the starts apply to the first axes in order. Steps are accepted only when they are all 1.
    const std::vector<int64_t> starts = requireConstant(node, 1).ints;
    const std::vector<int64_t> ends = requireConstant(node, 2).ints;
    std::vector<int64_t> axes;
    if (node.inputs.size() > 3 && !node.inputs[3].empty())
        axes = requireConstant(node, 3).ints;
    else
        for (size_t k = 0; k < starts.size(); ++k)
            axes.push_back(static_cast<int64_t>(k));
    if (node.inputs.size() > 4 && !node.inputs[4].empty())
        for (int64_t step : requireConstant(node, 4).ints)
            if (step != 1)
                refuse("Slice with steps");
    if (starts.size() != ends.size() || starts.size() != axes.size())
        refuse("Slice with mismatched parameters");
    Shape outShape = in.shape;
    std::vector<int64_t> offsets(rank, 0);
    for (size_t k = 0; k < axes.size(); ++k) {
        int64_t axis = axes[k] < 0 ? axes[k] + rank : axes[k];
        if (axis < 0 || axis >= rank)
            refuse("Slice along a missing axis");
        const int64_t side = in.shape[axis];
        // Negative positions count from the end, and what lies beyond the side is cut to it. On a
        // side of 10, a start of -3 and a very large end become 7 and 10, a slice of 3. An empty
        // result is refused, as values have no sides of zero.
        int64_t begin = starts[k] < 0 ? starts[k] + side : starts[k];
        int64_t end = ends[k] < 0 ? ends[k] + side : ends[k];
        begin = std::clamp<int64_t>(begin, 0, side);
        end = std::clamp<int64_t>(end, 0, side);
        if (end <= begin)
            refuse("Slice to nothing");
        offsets[axis] = begin;
        outShape[axis] = end - begin;
    }
    const int out = newValue(outShape, in.layout);
    m_valueOf[node.outputs[0]] = out;
    Impl::Step& step = addStep({source}, out);
    step.instantiate = [=](Impl& net, Impl::Step& s) {
        const Impl::Value& from = net.values[source];
        const Impl::Value& to = net.values[out];
        StridedCopy copy;
        copy.sizes = memoryShape(to.shape, to.layout);
        const std::vector<size_t> strides = logicalStrides(from.shape, from.layout);
        // Sizes and strides are gathered in the output's memory order. Each axis also moves the
        // first element read by its offset times the source's stride, so cutting several axes
        // still takes one copy.
        for (int axis : memoryAxes(to.shape.size(), to.layout)) {
            copy.sourceStrides.push_back(strides[axis]);
            copy.sourceOffset += static_cast<size_t>(offsets[axis]) * strides[axis];
        }
        const float* x = net.data(source);
        float* y = net.data(out);
        s.own = [copy, x, y] { copy(x, y); };
    };
}

} // namespace

// The builder is needed only during this call. What the steps use afterwards has been copied into
// their closures or is kept by net, so they do not refer back to the graph.
void lowerGraph(const onnx::Graph& graph, Impl& net)
{
    Builder(graph, net).lower();
}

} // namespace estimators::xnnpack
