/*
 * Compares the engine with OpenCV on stored ONNX graphs, and checks that damaged or impossible
 * models are turned away with a reason. The comparing tests parse a case, build a network, fill
 * its input from a seeded generator and run it. The refusing tests mostly assemble their models
 * from small protobuf writers that return finished bytes, so nested calls make nested messages and
 * joined strings make neighbouring fields. Bytes that are broken as a model must fail in
 * parseModel, while well-formed graphs with bad sizes or attributes must parse and fail only in
 * XnnpackNetwork::build.
 */
#include "XnnpackNetwork.h"

#include "OnnxModel.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <fstream>
#include <iterator>

namespace estimators::test {

namespace {

// A file that cannot be opened gives an empty vector instead of an error, so the tests notice it
// through their own checks or because the parser refuses an empty buffer.
std::vector<uint8_t> readCase(const std::string& name)
{
    std::ifstream in(std::string(LUMO_ENGINE_CASE_DIR) + "/" + name + ".onnx", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class EngineCase : public ::testing::TestWithParam<const char*> {};

// Each case on XNNPACK and on OpenCV, the reference, with the same random input.
TEST_P(EngineCase, GivesWhatOpenCvGives)
{
    const std::vector<uint8_t> model = readCase(GetParam());
    ASSERT_FALSE(model.empty());
    onnx::Graph graph;
    std::string why;
    ASSERT_TRUE(onnx::parseModel(model.data(), model.size(), graph, &why)) << why;
    const auto network = XnnpackNetwork::build(graph, &why);
    ASSERT_NE(network, nullptr) << why;

    const std::vector<int64_t>& shape = network->inputShape();
    const std::vector<int> sizes(shape.begin(), shape.end());
    cv::Mat input(static_cast<int>(sizes.size()), sizes.data(), CV_32F);
    // The fixed seed repeats the same input in every test run, and the range reaches both sides of
    // zero.
    cv::RNG rng(5);
    rng.fill(input, cv::RNG::UNIFORM, -2.0, 2.0);
    std::memcpy(network->input(), input.data, input.total() * sizeof(float));
    network->run();

    cv::dnn::Net reference =
        cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
    reference.setInput(input);
    std::vector<cv::Mat> expected;
    // Asking for the outputs by name makes OpenCV return them in the network's order, so index k
    // means the same tensor on both sides below.
    reference.forward(expected, network->outputNames());
    ASSERT_EQ(expected.size(), network->outputs().size());
    for (size_t k = 0; k < expected.size(); ++k) {
        const cv::Mat& got = network->outputs()[k];
        ASSERT_EQ(got.total(), expected[k].total()) << network->outputNames()[k];
        // Equal totals do not prove equal shapes: 2 by 6 and 3 by 4 both hold 12 elements.
        ASSERT_EQ(std::vector<int>(got.size.p, got.size.p + got.dims),
                  std::vector<int>(expected[k].size.p, expected[k].size.p + expected[k].dims));
        // Flattened to one row, the largest single difference counts. A small tolerance is left
        // because the two engines may round differently.
        EXPECT_LT(cv::norm(got.reshape(1, 1), expected[k].reshape(1, 1), cv::NORM_INF), 1e-4)
            << network->outputNames()[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Graphs, EngineCase,
                         ::testing::Values("conv_chain", "channel_ops", "wide_first_conv",
                                           "residual_widening"));

// Null stands for a failed parse as well as a refused build, so callers must check it before use.
std::unique_ptr<XnnpackNetwork> buildCase(const char* name)
{
    const std::vector<uint8_t> model = readCase(name);
    onnx::Graph graph;
    std::string why;
    if (!onnx::parseModel(model.data(), model.size(), graph, &why))
        return nullptr;
    return XnnpackNetwork::build(graph, &why);
}

std::vector<cv::Mat> runOn(XnnpackNetwork& network, uint64_t seed)
{
    const std::vector<int64_t>& shape = network.inputShape();
    const std::vector<int> sizes(shape.begin(), shape.end());
    cv::Mat input(static_cast<int>(sizes.size()), sizes.data(), CV_32F);
    cv::RNG rng(seed);
    rng.fill(input, cv::RNG::UNIFORM, -2.0, 2.0);
    std::memcpy(network.input(), input.data, input.total() * sizeof(float));
    network.run();
    std::vector<cv::Mat> outputs;
    // The network's Mats view buffers that its next run overwrites. Without clones, a result kept
    // from an earlier run would change with the later one and the comparison would prove nothing.
    for (const cv::Mat& out : network.outputs())
        outputs.push_back(out.clone());
    return outputs;
}

// Networks alive together share their working buffers: runs in turn, with a network built and
// dropped in between, give what each gives on its own.
TEST(XnnpackNetwork, NetworksInTurnGiveTheirOwnResults)
{
    auto first = buildCase("conv_chain");
    ASSERT_NE(first, nullptr);
    const std::vector<cv::Mat> firstAlone = runOn(*first, 7);
    auto second = buildCase("channel_ops");
    ASSERT_NE(second, nullptr);
    const std::vector<cv::Mat> secondAlone = runOn(*second, 8);
    // Dropping a network here checks that its end leaves intact what the living networks still
    // use.
    buildCase("conv_chain").reset();
    auto third = buildCase("conv_chain");
    ASSERT_NE(third, nullptr);
    // In the second round each network runs again after the others have written to the shared
    // slots, so a value wrongly expected to survive between runs would show up.
    for (int round = 0; round < 2; ++round) {
        const std::vector<cv::Mat> a = runOn(*first, 7);
        const std::vector<cv::Mat> b = runOn(*second, 8);
        const std::vector<cv::Mat> c = runOn(*third, 7);
        ASSERT_EQ(a.size(), firstAlone.size());
        ASSERT_EQ(b.size(), secondAlone.size());
        for (size_t k = 0; k < a.size(); ++k) {
            // Exact equality is asked because the same graph runs on the same seeded input; the
            // third network is a second build of the first one's graph, so it is held to the first
            // one's results.
            EXPECT_EQ(cv::norm(a[k], firstAlone[k], cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::norm(c[k], firstAlone[k], cv::NORM_INF), 0.0);
        }
        for (size_t k = 0; k < b.size(); ++k)
            EXPECT_EQ(cv::norm(b[k], secondAlone[k], cv::NORM_INF), 0.0);
    }
}

// The model must parse, since an operator the engine lacks is a matter for build, and the reason
// must name that operator.
TEST(XnnpackNetwork, NamesWhatItCannotRun)
{
    const std::vector<uint8_t> model = readCase("unsupported");
    onnx::Graph graph;
    std::string why;
    ASSERT_TRUE(onnx::parseModel(model.data(), model.size(), graph, &why)) << why;
    EXPECT_EQ(XnnpackNetwork::build(graph, &why), nullptr);
    EXPECT_NE(why.find("GlobalAveragePool"), std::string::npos) << why;
}

// Protobuf by hand, for buffers no writer would make.
std::string varint(uint64_t value)
{
    // Writes seven bits per byte, lowest first, with the top bit set while more follow: 300
    // becomes ac 02. The loop tests at its end so that 0 still gives one byte.
    std::string out;
    do {
        out += static_cast<char>((value & 0x7f) | (value > 0x7f ? 0x80 : 0));
        value >>= 7;
    } while (value != 0);
    return out;
}

// The low three bits of the key hold the wire type, here 2 for length-prefixed bytes, which serves
// strings, nested messages and packed arrays alike. field(4, "Relu") starts with 0x22, from 4 * 8
// + 2, and then the length 4.
std::string field(uint32_t number, const std::string& bytes)
{
    return varint(uint64_t(number) << 3 | 2) + varint(bytes.size()) + bytes;
}

// Wire type 0, a plain varint, leaves the key's low bits clear: number(2, 1) is the two bytes 10
// 01.
std::string number(uint32_t field, uint64_t value)
{
    return varint(uint64_t(field) << 3) + varint(value);
}

// A refusal must also leave the graph empty, even when the damage comes after parts that could be
// read.
TEST(OnnxModel, RefusesDamagedModels)
{
    const std::vector<uint8_t> good = readCase("conv_chain");
    // The cuts below need a real file to start from; size() - 1 would wrap around on an empty one.
    ASSERT_GT(good.size(), 100u);
    const std::string goodBytes(good.begin(), good.end());
    const std::string node = field(1, field(4, "Relu"));
    cv::RNG rng(3);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng.uniform(0, 256));
    // Most entries start from a valid node so that only the named damage can cause the refusal.
    // For example, four floats need 16 bytes but the wrong-length weight carries 12, and the
    // endless number has twelve bytes with the continuation bit set where a varint may have at
    // most ten.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", goodBytes.substr(0, goodBytes.size() * 2 / 3)},
        {"cut by one byte", goodBytes.substr(0, goodBytes.size() - 1)},
        {"noise", noise},
        {"a graph longer than the file", varint(7 << 3 | 2) + varint(0x7fffffff) + node},
        {"a number that never ends", field(7, node) + std::string(12, '\xff')},
        {"a weight of a billion elements",
         field(7, node + field(5, number(1, 1u << 20) + number(1, 1u << 20) + number(2, 1) + field(8, "w")))},
        {"weights of the wrong length", field(7, node + field(5, number(1, 4) + number(2, 1) + field(8, "w") +
                                                                     field(9, std::string(12, '\0'))))},
        {"weights kept in another file",
         field(7, node + field(5, number(1, 1) + number(2, 1) + field(8, "w") + number(14, 1)))},
        {"a graph without nodes", field(7, field(2, "empty"))},
    };
    for (const auto& c : cases) {
        onnx::Graph graph;
        std::string why;
        EXPECT_FALSE(
            onnx::parseModel(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), graph, &why))
            << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_TRUE(graph.nodes.empty() && graph.initializers.empty()) << c.what;
    }
}

// Nests the name and the type, then tensor type, shape and one message per dimension, as ONNX
// does. Empty dims give a shape message without dimensions.
std::string valueInfo(const std::string& name, const std::vector<uint64_t>& dims)
{
    std::string shape;
    for (uint64_t d : dims)
        shape += field(1, number(1, d));
    return field(1, name) + field(2, field(1, field(2, shape)));
}

TEST(XnnpackNetwork, RefusesTensorsOfHostileSizes)
{
    const std::string relu = field(1, field(1, "x") + field(2, "y") + field(4, "Relu"));
    // The first holds 3 * 10^10 elements, far above kMaxElements at 2^26; the second has an empty
    // side; the third has a side one past the largest int64_t.
    const std::vector<uint64_t> sizes[] = {
        {1, 3, 100000, 100000}, {1, 0, 4, 4}, {uint64_t(1) << 63, 1, 1, 1}};
    for (const auto& dims : sizes) {
        const std::string model =
            field(7, relu + field(11, valueInfo("x", dims)) + field(12, valueInfo("y", dims)));
        onnx::Graph graph;
        std::string why;
        ASSERT_TRUE(
            onnx::parseModel(reinterpret_cast<const uint8_t*>(model.data()), model.size(), graph, &why));
        EXPECT_EQ(XnnpackNetwork::build(graph, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
}

// A node, its attributes and constants, written as ONNX protobuf fields.
std::string signedNumber(uint32_t field, int64_t value)
{
    // Protobuf writes a negative int64 as its 64-bit two's complement, so -1 takes ten bytes: nine
    // of ff and then 01.
    return number(field, static_cast<uint64_t>(value));
}

// Field 20 is the attribute's type, 7 for a list of integers. The values go unpacked, one field 8
// for each.
std::string intsAttribute(const std::string& name, const std::vector<int64_t>& values)
{
    std::string out = field(1, name) + number(20, 7);
    for (int64_t v : values)
        out += signedNumber(8, v);
    return field(5, out);
}

std::string intAttribute(const std::string& name, int64_t value)
{
    return field(5, field(1, name) + signedNumber(3, value) + number(20, 2));
}

std::string stringAttribute(const std::string& name, const std::string& value)
{
    return field(5, field(1, name) + field(4, value) + number(20, 3));
}

// The output is named y to match the graph output the tests declare. An empty input name is still
// written, because ONNX marks a skipped optional input that way and later inputs must keep their
// positions; Resize below skips its second input so.
std::string nodeOf(const std::string& op, const std::vector<std::string>& inputs,
                   const std::string& attributes)
{
    std::string out;
    for (const std::string& in : inputs)
        out += field(1, in);
    return field(1, out + field(2, "y") + field(4, op) + attributes);
}

// Dimensions {1, 1, 3, 3} give 9 values and 36 raw bytes. The bytes are copied as they lie in
// memory, which matches ONNX's little-endian raw data on a little-endian machine.
std::string floatConstant(const std::string& name, const std::vector<uint64_t>& dims)
{
    std::string out;
    size_t count = 1;
    for (uint64_t d : dims) {
        out += number(1, d);
        count *= d;
    }
    const std::vector<float> values(count, 0.5f);
    return field(
        5, out + number(2, 1) + field(8, name) +
               field(9, std::string(reinterpret_cast<const char*>(values.data()), count * sizeof(float))));
}

// A one-dimensional tensor of type 7, int64, with its values in the typed field 7 instead of raw
// bytes.
std::string intConstant(const std::string& name, const std::vector<int64_t>& values)
{
    std::string out = number(1, values.size()) + number(2, 7) + field(8, name);
    for (int64_t v : values)
        out += signedNumber(7, v);
    return field(5, out);
}

// Graphs a damaged install could hold: each is refused when the network is built, with its reason,
// instead of dividing by zero, tripping XNNPACK's checks or reading past a buffer when it runs.
TEST(XnnpackNetwork, RefusesHostileShapesAndAttributes)
{
    // Fits in int64_t, but doubling it does not: a kernel of 3 with this dilation reaches 2 * 2^62
    // = 2^63.
    const int64_t huge = int64_t(1) << 62;
    const std::string image = field(11, valueInfo("x", {1, 1, 4, 4}));
    const std::string weights = floatConstant("w", {1, 1, 3, 3});
    const std::string linear =
        stringAttribute("mode", "linear") + stringAttribute("coordinate_transformation_mode", "half_pixel");
    // The length 16 is passed because the bytes contain zeros, which would end a plain C string;
    // it makes the four floats that the dimension announces.
    const std::string scales = field(5, number(1, 4) + number(2, 1) + field(8, "s") +
                                            field(4, std::string("\0\0\x80\x3f\0\0\x80\x3f\xca\xf2\x49\x71"
                                                                 "\xca\xf2\x49\x71",
                                                                 16)));
    // The image and the 3 by 3 weights fit together, so the attribute under test is what has to be
    // refused. ONNX lists the pads of all axes' starts and then of their ends, so entry 6 of the
    // eight pads is the end of axis 2, where 4 + INT64_MAX overflows.
    const struct {
        const char* what;
        std::string graph;
        const char* reason;
    } cases[] = {
        {"a convolution of stride 0",
         nodeOf("Conv", {"x", "w"}, intsAttribute("strides", {0, 1})) + weights + image,
         "a convolution with a bad stride"},
        {"a convolution of dilation -1",
         nodeOf("Conv", {"x", "w"}, intsAttribute("dilations", {1, -1})) + weights + image,
         "a convolution with a bad dilation"},
        {"a convolution whose reach overflows",
         nodeOf("Conv", {"x", "w"}, intsAttribute("dilations", {huge, 1})) + weights + image,
         "a convolution with a bad dilation"},
        {"a convolution of countless groups",
         nodeOf("Conv", {"x", "w"}, intAttribute("group", huge)) + floatConstant("w", {1, 2, 1, 1}) + image,
         "channels do not match"},
        {"a pooling of stride 0",
         nodeOf("MaxPool", {"x"}, intsAttribute("kernel_shape", {2, 2}) + intsAttribute("strides", {0, 0})) +
             image,
         "MaxPool with a bad stride"},
        {"a pooling of a matrix",
         nodeOf("MaxPool", {"x"}, intsAttribute("kernel_shape", {2, 2})) + field(11, valueInfo("x", {4, 4})),
         "MaxPool of other than an image"},
        {"a reshape whose sides overflow",
         nodeOf("Reshape", {"x", "t"}, "") + intConstant("t", {huge, huge, -1}) + image, "Reshape"},
        {"a transposition repeating an axis",
         nodeOf("Transpose", {"x"}, intsAttribute("perm", {1, 1})) + field(11, valueInfo("x", {1, 6})),
         "Transpose with a bad permutation"},
        {"a resize by 1e30", nodeOf("Resize", {"x", "", "s"}, linear) + scales + image,
         "Resize to a bad size"},
        {"a pad that overflows",
         nodeOf("Pad", {"x", "p"}, "") + intConstant("p", {0, 0, 0, 0, 0, 0, INT64_MAX, 0}) + image,
         "Pad to a bad size"},
    };
    for (const auto& c : cases) {
        const std::string model = field(7, c.graph + field(12, valueInfo("y", {})));
        onnx::Graph graph;
        std::string why;
        // The parser has to accept the graph; otherwise the refusal would not come from the
        // planning rules.
        ASSERT_TRUE(
            onnx::parseModel(reinterpret_cast<const uint8_t*>(model.data()), model.size(), graph, &why))
            << c.what << ": " << why;
        EXPECT_EQ(XnnpackNetwork::build(graph, &why), nullptr) << c.what;
        // Matching part of the reason shows that the intended rule refused the graph and not some
        // other one.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

} // namespace

} // namespace estimators::test
