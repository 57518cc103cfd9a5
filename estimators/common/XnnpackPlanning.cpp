// Planning: the shape of every value from its inputs and the node's attributes, and the buffers
// that hold them.

#include "XnnpackNetworkImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>

namespace estimators::xnnpack {

void refuse(const std::string& why)
{
    throw Unsupported{why};
}

void check(xnn_status status, const char* what)
{
    if (status != xnn_status_success)
        refuse(std::string("XNNPACK refused ") + what);
}

size_t countOf(const Shape& shape)
{
    size_t count = 1;
    for (int64_t d : shape)
        count *= static_cast<size_t>(d);
    return count;
}

std::vector<int> memoryAxes(size_t rank, Layout layout)
{
    if (layout == Layout::Nhwc && rank == 4)
        return {0, 2, 3, 1};
    std::vector<int> axes(rank);
    std::iota(axes.begin(), axes.end(), 0);
    return axes;
}

std::vector<size_t> memoryShape(const Shape& shape, Layout layout)
{
    std::vector<size_t> out;
    for (int axis : memoryAxes(shape.size(), layout))
        out.push_back(static_cast<size_t>(shape[axis]));
    return out;
}

std::vector<int> nonUnitOrder(const Shape& shape, Layout layout)
{
    std::vector<int> order;
    for (int axis : memoryAxes(shape.size(), layout))
        if (shape[axis] != 1)
            order.push_back(axis);
    return order;
}

static std::vector<size_t> stridesOf(const std::vector<size_t>& memory)
{
    std::vector<size_t> strides(memory.size(), 1);
    for (size_t k = memory.size(); k-- > 1;)
        strides[k - 1] = strides[k] * memory[k];
    return strides;
}

std::vector<size_t> logicalStrides(const Shape& shape, Layout layout)
{
    const std::vector<int> axes = memoryAxes(shape.size(), layout);
    const std::vector<size_t> strides = stridesOf(memoryShape(shape, layout));
    std::vector<size_t> out(shape.size());
    for (size_t k = 0; k < axes.size(); ++k)
        out[axes[k]] = strides[k];
    return out;
}

Shape broadcastShapes(Shape a, Shape b)
{
    const size_t rank = std::max(a.size(), b.size());
    a.insert(a.begin(), rank - a.size(), 1);
    b.insert(b.begin(), rank - b.size(), 1);
    Shape out(rank);
    for (size_t k = 0; k < rank; ++k) {
        if (a[k] != b[k] && a[k] != 1 && b[k] != 1)
            refuse("shapes that do not broadcast");
        out[k] = std::max(a[k], b[k]);
    }
    return out;
}

Shape windowShape(const std::string& what, const Shape& in, int64_t channels, const Window& window)
{
    if (in.size() != 4)
        refuse(what + " of other than an image");
    // Bounded so that the arithmetic below cannot overflow and XNNPACK's 32-bit fields hold them.
    const struct {
        const char* name;
        const int64_t* values;
        int count;
        int64_t least;
    } parts[] = {{"kernel", window.kernel, 2, 1},
                 {"stride", window.strides, 2, 1},
                 {"dilation", window.dilations, 2, 1},
                 {"pad", window.pads, 4, 0}};
    for (const auto& part : parts)
        for (int k = 0; k < part.count; ++k)
            if (part.values[k] < part.least || part.values[k] > kMaxWindow)
                refuse(what + " with a bad " + part.name);
    int64_t sides[2];
    for (int k = 0; k < 2; ++k) {
        const int64_t padded = in[2 + k] + window.pads[k] + window.pads[2 + k];
        const int64_t reach = window.dilations[k] * (window.kernel[k] - 1) + 1;
        sides[k] = padded < reach ? 0 : (padded - reach) / window.strides[k] + 1;
    }
    if (sides[0] <= 0 || sides[1] <= 0)
        refuse(what + " with an empty result");
    return {in[0], channels, sides[0], sides[1]};
}

Shape padShape(const Shape& in, const std::vector<int64_t>& pads)
{
    const size_t rank = in.size();
    if (pads.size() != 2 * rank)
        refuse("Pad of the wrong rank");
    Shape outShape = in;
    for (size_t k = 0; k < rank; ++k) {
        if (pads[k] < 0 || pads[rank + k] < 0)
            refuse("Pad that crops");
        if (pads[k] > kMaxElements || pads[rank + k] > kMaxElements)
            refuse("Pad to a bad size");
        outShape[k] += pads[k] + pads[rank + k];
    }
    return outShape;
}

Shape resizeShape(const Shape& in, const std::vector<float>& scales)
{
    if (scales.size() != 4)
        refuse("Resize scales of the wrong rank");
    Shape outShape = in;
    for (int k = 0; k < 4; ++k) {
        const double side = std::floor(static_cast<double>(in[k]) * scales[k]);
        if (!(side >= 1.0 && side <= static_cast<double>(kMaxElements))) // NaN too
            refuse("Resize to a bad size");
        outShape[k] = static_cast<int64_t>(side);
    }
    return outShape;
}

Shape transposeShape(const Shape& in, const std::vector<int64_t>& perm)
{
    const size_t rank = in.size();
    if (perm.size() != rank)
        refuse("Transpose of the wrong rank");
    Shape outShape(rank);
    std::vector<bool> taken(rank, false);
    for (size_t k = 0; k < rank; ++k) {
        if (perm[k] < 0 || perm[k] >= static_cast<int64_t>(rank) || taken[perm[k]])
            refuse("Transpose with a bad permutation");
        taken[perm[k]] = true;
        outShape[k] = in[perm[k]];
    }
    return outShape;
}

Shape reshapeShape(const Shape& in, const std::vector<int64_t>& target)
{
    Shape outShape = target;
    int64_t known = 1;
    int open = -1;
    for (size_t k = 0; k < outShape.size(); ++k) {
        if (outShape[k] == 0) {
            if (k >= in.size())
                refuse("Reshape copying a missing side");
            outShape[k] = in[k];
        }
        if (outShape[k] == -1) {
            if (open >= 0)
                refuse("Reshape with two open sides");
            open = static_cast<int>(k);
        } else if (outShape[k] <= 0 || outShape[k] > kMaxElements) {
            refuse("Reshape to a bad size");
        } else {
            // Both factors are at most kMaxElements, so the product cannot overflow.
            known *= outShape[k];
            if (known > kMaxElements)
                refuse("Reshape that changes the size");
        }
    }
    const int64_t count = static_cast<int64_t>(countOf(in));
    if (open >= 0) {
        if (known == 0 || count % known != 0)
            refuse("Reshape that does not divide");
        outShape[open] = count / known;
    }
    if (static_cast<int64_t>(countOf(outShape)) != count)
        refuse("Reshape that changes the size");
    return outShape;
}

namespace {

constexpr size_t kAlignment = 64;

std::unique_ptr<float, decltype(&std::free)> newBuffer(size_t count)
{
    const size_t bytes = (count * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    float* data = static_cast<float*>(std::aligned_alloc(kAlignment, bytes));
    if (data == nullptr)
        throw std::bad_alloc();
    std::memset(data, 0, bytes);
    return std::unique_ptr<float, decltype(&std::free)>(data, &std::free);
}

// Where the slots of every network start: one reserve for the whole process, whose pages become
// resident only where a network writes, so the networks together hold no more than the largest.
float* slotArena()
{
    SlotPool& pool = lumoXnnpackSlotPool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.arena == nullptr && !pool.arenaFailed) {
        // Above glibc's largest mmap threshold, so the block is mapped afresh and left untouched.
        pool.arena = static_cast<float*>(std::aligned_alloc(kAlignment, SlotPool::kArenaBytes));
        pool.arenaFailed = pool.arena == nullptr;
    }
    return pool.arena;
}

} // namespace

std::unique_lock<std::mutex> takeTurn()
{
    return std::unique_lock<std::mutex>(lumoXnnpackSlotPool().turn);
}

} // namespace estimators::xnnpack

// Each estimator library has this runner compiled in; exported, the first library loaded supplies
// the one arena that every other binds to. It lives as long as the process.
estimators::xnnpack::SlotPool& lumoXnnpackSlotPool()
{
    static estimators::xnnpack::SlotPool pool;
    return pool;
}

namespace estimators::xnnpack {

// Storage is shared between values whose lives do not overlap, so a network holds a few buffers
// of its largest activations rather than one per tensor.
void planStorage(Impl& net)
{
    std::vector<Impl::Value>& values = net.values;
    for (size_t s = 0; s < net.steps.size(); ++s) {
        for (int read : net.steps[s].reads)
            values[values[read].root].lastUse = static_cast<int>(s);
        Impl::Value& written = values[net.steps[s].write];
        written.lastUse = std::max(written.lastUse, static_cast<int>(s));
    }
    constexpr size_t kSlack = XNN_EXTRA_BYTES / sizeof(float);
    constexpr size_t kLine = kAlignment / sizeof(float);
    // Each block of storage: the values that follow one another in it (an element-wise step may
    // write over a read whose life ends there), the steps it lives through, and its size in floats
    // on whole cache lines.
    struct Block {
        int first = 0;
        int last = 0;
        size_t size = 0;
        size_t offset = 0;
    };
    std::vector<Block> blocks;
    std::vector<int> blockOf(values.size(), -1);
    for (size_t s = 0; s < net.steps.size(); ++s) {
        const int write = net.steps[s].write;
        if (values[write].dedicated || blockOf[write] >= 0)
            continue;
        const int step = static_cast<int>(s);
        const size_t need = (countOf(values[write].shape) + kSlack + kLine - 1) / kLine * kLine;
        for (int read : net.steps[s].inPlace) {
            const int root = values[read].root;
            if (blockOf[write] < 0 && blockOf[root] >= 0 && values[root].lastUse == step &&
                blocks[blockOf[root]].last == step) {
                blockOf[write] = blockOf[root];
                Block& block = blocks[blockOf[write]];
                block.last = std::max(step, values[write].lastUse);
                block.size = std::max(block.size, need);
            }
        }
        if (blockOf[write] < 0) {
            blockOf[write] = static_cast<int>(blocks.size());
            blocks.push_back({step, std::max(step, values[write].lastUse), need, 0});
        }
    }
    // Largest first, each at the lowest offset clear of the blocks placed so far that live at the
    // same time: close to the most that is ever alive at once.
    std::vector<size_t> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return blocks[x].size > blocks[y].size; });
    std::vector<size_t> placed;
    size_t total = 0;
    for (size_t k : order) {
        Block& block = blocks[k];
        std::vector<std::pair<size_t, size_t>> taken;
        for (size_t other : placed)
            if (blocks[other].first <= block.last && block.first <= blocks[other].last)
                taken.emplace_back(blocks[other].offset, blocks[other].offset + blocks[other].size);
        std::sort(taken.begin(), taken.end());
        size_t offset = 0;
        for (const auto& [begin, end] : taken) {
            if (offset + block.size <= begin)
                break;
            offset = std::max(offset, end);
        }
        block.offset = offset;
        total = std::max(total, offset + block.size);
        placed.push_back(k);
    }
    const auto allocate = [&](size_t count) {
        net.storage.push_back(newBuffer(count));
        return net.storage.back().get();
    };
    float* arena = total * sizeof(float) <= SlotPool::kArenaBytes ? slotArena() : nullptr;
    float* own = arena == nullptr && total > 0 ? allocate(total) : nullptr;
    for (size_t id = 0; id < values.size(); ++id) {
        if (values[id].root != static_cast<int>(id))
            continue;
        if (values[id].dedicated)
            values[id].data = allocate(countOf(values[id].shape) + kSlack);
        else if (blockOf[id] >= 0)
            values[id].data = (arena != nullptr ? arena : own) + blocks[blockOf[id]].offset;
    }
    for (Impl::Value& v : values)
        v.data = values[v.root].data;
}

} // namespace estimators::xnnpack
