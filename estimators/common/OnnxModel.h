#pragma once

// Just enough of the ONNX format to hand our three networks to a second inference engine: the
// graph's nodes, attributes, float and integer initializers and the declared input and output
// shapes, read straight from the protobuf wire format. Parsing is bounds-checked throughout; a
// buffer it does not understand is refused, never half-read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace estimators::onnx {

struct Tensor {
    std::vector<int64_t> dims;
    int32_t dataType = 0;      // 1 float, 6 int32, 7 int64
    std::vector<float> floats; // for float tensors
    std::vector<int64_t> ints; // for integer tensors
    size_t elementCount() const;
};

struct Attribute {
    std::string name;
    float f = 0.0f;
    int64_t i = 0;
    std::string s;
    std::vector<float> floats;
    std::vector<int64_t> ints;
};

struct Node {
    std::string opType;
    std::string domain;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Attribute> attributes;

    const Attribute* attribute(const std::string& name) const;
    int64_t intAttribute(const std::string& name, int64_t fallback) const;
    std::vector<int64_t> intsAttribute(const std::string& name) const;
};

struct ValueInfo {
    std::string name;
    std::vector<int64_t> dims; // -1 where the size is symbolic or missing
};

struct Graph {
    std::vector<Node> nodes;
    std::map<std::string, Tensor> initializers;
    std::vector<ValueInfo> inputs; // initializers listed as inputs are left out
    std::vector<ValueInfo> outputs;
};

// Reads a serialized ModelProto (possibly several concatenated, which protobuf merges).
// Returns false with a reason when the buffer is malformed or uses what this reader lacks.
bool parseModel(const uint8_t* data, size_t size, Graph& graph, std::string* error);

} // namespace estimators::onnx
