/*
 * Decodes a serialized ONNX model from protobuf wire bytes into a Graph. parseModel walks the
 * top-level fields with a Reader and hands nested messages down as sub-Readers that cannot see
 * past their own bytes. Fields that are not needed are skipped by wire type, so additions to the
 * format do not stop the parse. Malformed or unsupported input throws Failure, which stays inside
 * this code: parseModel catches it, empties the graph and returns false with the reason.
 */
#include "OnnxModel.h"

#include <cstring>
#include <limits>

namespace estimators::onnx {

namespace {

// The wire type is the low three bits of a tag and tells how long the payload is. Types 3 and 4,
// the old group markers, have no constant here and are refused by skip().
constexpr int kWireVarint = 0;
constexpr int kWireFixed64 = 1;
constexpr int kWireBytes = 2;
constexpr int kWireFixed32 = 5;

constexpr int32_t kFloat = 1;
constexpr int32_t kInt32 = 6;
constexpr int32_t kInt64 = 7;

constexpr size_t kMaxDims = 8;
// Besides bounding memory, this keeps countOf() from overflowing: a count of at most 2^28 times a
// side of at most 2^28 is at most 2^56.
constexpr uint64_t kMaxElements = uint64_t(1) << 28;

struct Failure {
    // Points at a string literal at every throw, so it stays valid after the stack has unwound.
    const char* why;
};

// A cursor over a byte range it does not own; the buffer must outlive it. Copies advance
// independently. Every read checks the bytes left before it moves, so m_pos never passes m_end.
class Reader {
public:
    Reader(const uint8_t* begin, const uint8_t* end) : m_pos(begin), m_end(end) {}

    bool atEnd() const { return m_pos >= m_end; }

    // Seven bits per byte, lowest group first, with the high bit set while more follow: AC 02 is
    // 0x2c + (2 << 7) = 300. After ten bytes without an end the number is refused.
    uint64_t varint()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_end)
                throw Failure{"truncated number"};
            const uint8_t byte = *m_pos++;
            value |= uint64_t(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        throw Failure{"overlong number"};
    }

    uint32_t fixed32()
    {
        if (m_end - m_pos < 4)
            throw Failure{"truncated value"};
        uint32_t value;
        // Copied rather than cast, because a field can start at any address and a direct load
        // could be misaligned.
        std::memcpy(&value, m_pos, 4);
        m_pos += 4;
        return value;
    }

    Reader bytes()
    {
        const uint64_t length = varint();
        // The length is compared with the bytes left before any pointer is formed from it; adding
        // a huge length to m_pos first would already be undefined.
        if (length > uint64_t(m_end - m_pos))
            throw Failure{"field runs past the end"};
        Reader inner(m_pos, m_pos + length);
        m_pos += length;
        return inner;
    }

    std::string string()
    {
        Reader inner = bytes();
        return std::string(reinterpret_cast<const char*>(inner.m_pos), inner.m_end - inner.m_pos);
    }

    // The payload is read only to move past it, with the same bounds checks as a wanted field. An
    // unknown wire type has no known length, so parsing cannot go on after it.
    void skip(int wireType)
    {
        switch (wireType) {
        case kWireVarint:
            varint();
            return;
        case kWireFixed64:
            if (m_end - m_pos < 8)
                throw Failure{"truncated value"};
            m_pos += 8;
            return;
        case kWireBytes:
            bytes();
            return;
        case kWireFixed32:
            fixed32();
            return;
        default:
            throw Failure{"unsupported wire type"};
        }
    }

    // Returns false at the end; field number and wire type otherwise.
    bool next(uint32_t& field, int& wireType)
    {
        if (atEnd())
            return false;
        // The tag holds the field number above the three type bits: 0x3a is 58, so field 58 >> 3 =
        // 7 with wire type 58 & 7 = 2.
        const uint64_t tag = varint();
        field = static_cast<uint32_t>(tag >> 3);
        wireType = static_cast<int>(tag & 7);
        if (field == 0)
            throw Failure{"field number 0"};
        return true;
    }

    const uint8_t* pos() const { return m_pos; }
    size_t remaining() const { return static_cast<size_t>(m_end - m_pos); }

private:
    const uint8_t* m_pos;
    const uint8_t* m_end;
};

float asFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// A repeated scalar may come packed or one per tag.
void readFloats(Reader& in, int wireType, std::vector<float>& out)
{
    if (wireType == kWireBytes) {
        Reader packed = in.bytes();
        if (packed.remaining() % 4 != 0)
            throw Failure{"packed floats of odd length"};
        while (!packed.atEnd())
            out.push_back(asFloat(packed.fixed32()));
    } else if (wireType == kWireFixed32) {
        out.push_back(asFloat(in.fixed32()));
    } else {
        throw Failure{"floats of the wrong wire type"};
    }
}

// Negative numbers arrive as ten-byte varints of their 64-bit two's complement form, so the cast
// to int64_t brings the sign back.
void readInts(Reader& in, int wireType, std::vector<int64_t>& out)
{
    if (wireType == kWireBytes) {
        Reader packed = in.bytes();
        while (!packed.atEnd())
            out.push_back(static_cast<int64_t>(packed.varint()));
    } else if (wireType == kWireVarint) {
        out.push_back(static_cast<int64_t>(in.varint()));
    } else {
        throw Failure{"integers of the wrong wire type"};
    }
}

// Called before a payload is decoded: reading it with the wrong decoder would leave the cursor in
// the middle of the field and garble what follows.
void expect(int wireType, int wanted)
{
    if (wireType != wanted)
        throw Failure{"field of the wrong wire type"};
}

// A tensor without dimensions is a scalar and counts 1; a side of 0 makes the count 0. Each side
// is checked before it is multiplied in.
uint64_t countOf(const std::vector<int64_t>& dims)
{
    if (dims.size() > kMaxDims)
        throw Failure{"tensor of too many dimensions"};
    uint64_t count = 1;
    for (int64_t d : dims) {
        if (d < 0 || uint64_t(d) > kMaxElements)
            throw Failure{"tensor of a bad size"};
        count *= uint64_t(d);
        if (count > kMaxElements)
            throw Failure{"tensor too large"};
    }
    return count;
}

// Fills the tensor and returns its name, which Tensor itself does not hold. Fields may come in any
// order, so raw bytes are only remembered in the loop and decoded afterwards, when shape and
// element type are known.
std::string readTensor(Reader in, Tensor& tensor)
{
    std::string name;
    const uint8_t* raw = nullptr;
    size_t rawSize = 0;
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        switch (field) {
        case 1:
            readInts(in, wire, tensor.dims);
            break;
        case 2:
            expect(wire, kWireVarint);
            tensor.dataType = static_cast<int32_t>(in.varint());
            break;
        case 4:
            readFloats(in, wire, tensor.floats);
            break;
        case 5: // int32_data, varint-encoded
        case 7:
            readInts(in, wire, tensor.ints);
            break;
        case 8:
            expect(wire, kWireBytes);
            name = in.string();
            break;
        case 9: {
            expect(wire, kWireBytes);
            Reader bytes = in.bytes();
            raw = bytes.pos();
            rawSize = bytes.remaining();
            break;
        }
        case 14:
            expect(wire, kWireVarint);
            if (in.varint() != 0)
                throw Failure{"tensor data kept outside the model"};
            break;
        default:
            in.skip(wire);
        }
    }
    const uint64_t count = countOf(tensor.dims);
    if (tensor.dataType != kFloat && tensor.dataType != kInt32 && tensor.dataType != kInt64)
        throw Failure{"tensor of an unsupported element type"};
    if (raw != nullptr) {
        const size_t width = tensor.dataType == kInt64 ? 8 : 4;
        // The raw length must match exactly: a float tensor of 2 x 3 needs 6 * 4 = 24 bytes.
        if (rawSize != count * width)
            throw Failure{"tensor data of the wrong length"};
        if (tensor.dataType == kFloat && count > 0) {
            tensor.floats.resize(count);
            std::memcpy(tensor.floats.data(), raw, rawSize);
        } else if (tensor.dataType != kFloat) {
            tensor.ints.resize(count);
            for (size_t k = 0; k < count; ++k) {
                if (width == 8) {
                    std::memcpy(&tensor.ints[k], raw + 8 * k, 8);
                } else {
                    int32_t value;
                    std::memcpy(&value, raw + 4 * k, 4);
                    // The int32 value is widened with its sign, so readers of ints need not care
                    // which integer type the model used.
                    tensor.ints[k] = value;
                }
            }
        }
    }
    // Covers the typed fields as well as raw data. Once this has passed, the vector matching
    // dataType holds exactly as many elements as dims says, and later code indexes it by shape.
    const size_t held = tensor.dataType == kFloat ? tensor.floats.size() : tensor.ints.size();
    if (held != count)
        throw Failure{"tensor data does not match its shape"};
    return name;
}

void readAttribute(Reader in, Attribute& attribute)
{
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        switch (field) {
        case 1:
            expect(wire, kWireBytes);
            attribute.name = in.string();
            break;
        case 2:
            expect(wire, kWireFixed32);
            attribute.f = asFloat(in.fixed32());
            break;
        case 3:
            expect(wire, kWireVarint);
            attribute.i = static_cast<int64_t>(in.varint());
            break;
        case 4:
            expect(wire, kWireBytes);
            attribute.s = in.string();
            break;
        case 5:
        case 6:
            throw Failure{"attribute holding a tensor or graph"};
        case 7:
            readFloats(in, wire, attribute.floats);
            break;
        case 8:
            readInts(in, wire, attribute.ints);
            break;
        default:
            in.skip(wire);
        }
    }
}

void readNode(Reader in, Node& node)
{
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        switch (field) {
        case 1:
            expect(wire, kWireBytes);
            // An empty name is kept, because inputs are told apart by position and an empty one
            // marks an optional input left out.
            node.inputs.push_back(in.string());
            break;
        case 2:
            expect(wire, kWireBytes);
            node.outputs.push_back(in.string());
            break;
        case 4:
            expect(wire, kWireBytes);
            node.opType = in.string();
            break;
        case 5:
            expect(wire, kWireBytes);
            node.attributes.emplace_back();
            readAttribute(in.bytes(), node.attributes.back());
            break;
        case 7:
            expect(wire, kWireBytes);
            node.domain = in.string();
            break;
        default:
            in.skip(wire);
        }
    }
}

// TensorShapeProto.Dimension
int64_t readDimension(Reader in)
{
    // Stays -1 for a symbolic dimension, whose name is skipped like an unknown field.
    int64_t value = -1;
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        if (field == 1 && wire == kWireVarint)
            value = static_cast<int64_t>(in.varint());
        else
            in.skip(wire);
    }
    return value;
}

void readValueInfo(Reader in, ValueInfo& info)
{
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        if (field == 1 && wire == kWireBytes) {
            info.name = in.string();
        } else if (field == 2 && wire == kWireBytes) { // TypeProto
            Reader type = in.bytes();
            // The inner loops reuse field and wire. That works because each outer loop sets both
            // again through next() before it looks at them.
            while (type.next(field, wire)) {
                if (field != 1 || wire != kWireBytes) { // tensor_type
                    type.skip(wire);
                    continue;
                }
                Reader tensorType = type.bytes();
                while (tensorType.next(field, wire)) {
                    if (field != 2 || wire != kWireBytes) { // shape
                        tensorType.skip(wire);
                        continue;
                    }
                    Reader shape = tensorType.bytes();
                    while (shape.next(field, wire)) {
                        if (field == 1 && wire == kWireBytes)
                            info.dims.push_back(readDimension(shape.bytes()));
                        else
                            shape.skip(wire);
                    }
                }
            }
        } else {
            in.skip(wire);
        }
    }
}

void readGraph(Reader in, Graph& graph)
{
    uint32_t field;
    int wire;
    while (in.next(field, wire)) {
        switch (field) {
        case 1:
            expect(wire, kWireBytes);
            graph.nodes.emplace_back();
            readNode(in.bytes(), graph.nodes.back());
            break;
        case 5: {
            expect(wire, kWireBytes);
            // Read into a local first, since the map key is known only once the whole tensor has
            // been parsed. A later initializer of the same name replaces the earlier one.
            Tensor tensor;
            std::string name = readTensor(in.bytes(), tensor);
            if (name.empty())
                throw Failure{"initializer without a name"};
            graph.initializers[name] = std::move(tensor);
            break;
        }
        case 11:
        case 12:
            expect(wire, kWireBytes);
            (field == 11 ? graph.inputs : graph.outputs).emplace_back();
            readValueInfo(in.bytes(), (field == 11 ? graph.inputs : graph.outputs).back());
            break;
        default:
            in.skip(wire);
        }
    }
}

} // namespace

size_t Tensor::elementCount() const
{
    size_t count = 1;
    for (int64_t d : dims)
        count *= static_cast<size_t>(d);
    return count;
}

// The first match wins. The pointer leads into the node's own vector and lasts only while that
// vector is unchanged.
const Attribute* Node::attribute(const std::string& name) const
{
    for (const Attribute& a : attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

int64_t Node::intAttribute(const std::string& name, int64_t fallback) const
{
    const Attribute* a = attribute(name);
    // The fallback stands in only for a missing attribute; one stored as another kind gives its i,
    // which is 0 by default.
    return a != nullptr ? a->i : fallback;
}

std::vector<int64_t> Node::intsAttribute(const std::string& name) const
{
    const Attribute* a = attribute(name);
    // Missing and empty look the same to the caller, which then applies its own defaults.
    return a != nullptr ? a->ints : std::vector<int64_t>{};
}

bool parseModel(const uint8_t* data, size_t size, Graph& graph, std::string* error)
{
    graph = Graph{};
    try {
        Reader in(data, data + size);
        uint32_t field;
        int wire;
        bool sawGraph = false;
        while (in.next(field, wire)) {
            if (field == 7) {
                expect(wire, kWireBytes);
                // A second graph field appends to the same Graph, which is how concatenated models
                // merge.
                readGraph(in.bytes(), graph);
                sawGraph = true;
            } else {
                in.skip(wire);
            }
        }
        if (!sawGraph || graph.nodes.empty())
            throw Failure{"no graph"};
    } catch (const Failure& failure) {
        graph = Graph{};
        if (error != nullptr)
            *error = failure.why;
        return false;
    }
    // Older models list their weights among the inputs too: with inputs image, w, b and
    // initializers w, b only image remains. This waits until parsing is over because initializers
    // may come after the inputs.
    std::vector<ValueInfo> inputs;
    for (ValueInfo& info : graph.inputs)
        if (graph.initializers.count(info.name) == 0)
            inputs.push_back(std::move(info));
    graph.inputs = std::move(inputs);
    return true;
}

} // namespace estimators::onnx
