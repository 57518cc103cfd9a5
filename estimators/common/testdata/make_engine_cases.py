#!/usr/bin/python3
"""Writes small ONNX graphs (<name>.onnx) that put the XNNPACK runner's layout handling on the spot:
channels-first inputs, folded and unfolded pads, fused clamps, channel concatenation and slicing,
transpositions that do and do not keep the bytes, reshapes of channels-last tensors. The test runs each
on OpenCV too and compares. "unsupported" holds an operator the runner leaves to OpenCV."""

import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

rng = np.random.default_rng(11)


class Graph:
    def __init__(self):
        self.nodes, self.inits, self.count = [], [], 0

    def const(self, array, dtype=np.float32):
        self.count += 1
        t = numpy_helper.from_array(np.asarray(array, dtype), "c%d" % self.count)
        self.inits.append(t)
        return t.name

    def op(self, op_type, inputs, **attrs):
        self.count += 1
        out = "t%d" % self.count
        self.nodes.append(helper.make_node(op_type, inputs, [out], **attrs))
        return out

    def conv(self, x, cin, cout, k, group=1, **attrs):
        w = self.const(rng.normal(0, 0.5, (cout, cin // group, k, k)))
        b = self.const(rng.normal(0, 0.1, cout))
        return self.op("Conv", [x, w, b], kernel_shape=[k, k], group=group, **attrs)

    def model(self, name, x_shape, outputs):
        inp = helper.make_tensor_value_info("x", TensorProto.FLOAT, x_shape)
        outs = [helper.make_tensor_value_info(n, TensorProto.FLOAT, s) for n, s in outputs]
        graph = helper.make_graph(self.nodes, name, [inp], outs, self.inits)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
        model.ir_version = 6
        onnx.checker.check_model(model)
        # Clip with constant bounds as inputs, which OpenCV 4.6 cannot load, in the attribute
        # form of opset 10 that the converted networks use too.
        values = {t.name: numpy_helper.to_array(t) for t in model.graph.initializer}
        for node in model.graph.node:
            if node.op_type == "Clip":
                node.attribute.extend([helper.make_attribute("min", float(values[node.input[1]])),
                                       helper.make_attribute("max", float(values[node.input[2]]))])
                del node.input[1:]
        return model


def rename(g, tensor, name):
    """Makes the last node's output the graph output `name`."""
    for node in g.nodes:
        for k, out in enumerate(node.output):
            if out == tensor:
                node.output[k] = name
        for k, inp in enumerate(node.input):
            if inp == tensor:
                node.input[k] = name


def conv_chain():
    g = Graph()
    # A channels-first input must be rearranged before the first convolution.
    p = g.op("Pad", ["x", g.const([0, 0, 0, 0, 0, 0, 1, 1], np.int64)], mode="constant")
    c = g.conv(p, 3, 8, 3, strides=[2, 2])
    c = g.op("Clip", [c, g.const(0.0), g.const(6.0)])
    d = g.conv(c, 8, 8, 3, group=8, pads=[1, 1, 1, 1])
    d = g.op("PRelu", [d, g.const(rng.uniform(0.1, 0.3, (8, 1, 1)))])
    m = g.op("MaxPool", [d], kernel_shape=[2, 2], strides=[2, 2])
    r = g.op("Resize", [m, g.const([], np.float32), g.const([1, 1, 2, 2])], mode="linear",
             coordinate_transformation_mode="half_pixel")
    a = g.op("Add", [r, g.const(rng.normal(0, 1, (1, 8, 1, 1)))])
    a = g.op("Relu", [a])
    # Padded with a value: stays a step of its own.
    q = g.op("Pad", [a, g.const([0, 0, 1, 0, 0, 0, 0, 2], np.int64), g.const(0.5)], mode="constant")
    s = g.op("Sigmoid", [g.op("Sub", [q, g.const(0.25)])])
    rename(g, s, "y")
    return g.model("conv_chain", [1, 3, 17, 21], [("y", [1, 8, 9, 12])])


def channel_ops():
    g = Graph()
    t = g.op("Transpose", ["x"], perm=[0, 3, 1, 2])  # NHWC input, as the estimators have
    a = g.conv(t, 3, 5, 1)
    b = g.conv(t, 3, 4, 3, pads=[1, 1, 1, 1])
    b = g.op("Pad", [b, g.const([0, 1, 0, 0, 0, 2, 0, 0], np.int64)], mode="constant")  # channels
    j = g.op("Concat", [a, b], axis=1)  # 12 channels
    s = g.op("Slice", [j, g.const([2, 1, 1], np.int64), g.const([10, 6, 6], np.int64),
                   g.const([1, 2, 3], np.int64)])
    k = g.op("Mul", [s, g.op("Sqrt", [g.op("Mul", [s, s])])])  # s * |s|
    k = g.op("Div", [k, g.const(3.0)])
    # Keeps the bytes of a channels-last tensor: an alias.
    kept = g.op("Transpose", [k], perm=[0, 2, 3, 1])
    flat = g.op("Reshape", [kept, g.const([1, -1], np.int64)])
    flat = g.op("Atan", [flat])
    rename(g, flat, "flat")
    # Does not keep them: copied.
    moved = g.op("Transpose", [k], perm=[0, 3, 2, 1])
    rename(g, moved, "moved")
    # A reshape of a channels-last tensor reads it in channels-first order.
    five = g.op("Reshape", [k, g.const([1, 2, 4, 5, 5], np.int64)])
    rename(g, five, "five")
    return g.model("channel_ops", [1, 6, 7, 3],
                   [("flat", [1, 200]), ("moved", [1, 5, 5, 8]), ("five", [1, 2, 4, 5, 5])])


def wide_first_conv():
    g = Graph()
    # A wide, strided kernel on a few channels, padded unevenly on every side.
    p = g.op("Pad", ["x", g.const([0, 0, 1, 2, 0, 0, 2, 1], np.int64)], mode="constant")
    c = g.conv(p, 3, 6, 5, strides=[2, 2], pads=[1, 2, 0, 1])
    c = g.op("Relu", [c])
    rename(g, c, "y")
    return g.model("wide_first_conv", [1, 3, 19, 23], [("y", [1, 6, 10, 13])])


def residual_widening():
    g = Graph()
    t = g.op("Transpose", ["x"], perm=[0, 3, 1, 2])
    a = g.op("Relu", [g.conv(t, 3, 4, 1)])
    y = g.conv(g.conv(a, 4, 4, 3, group=4, pads=[1, 1, 1, 1]), 4, 6, 1)
    # A residual widened with zero channels joins the wider block: left to the addition.
    p = g.op("Pad", [a, g.const([0, 0, 0, 0, 0, 2, 0, 0], np.int64)], mode="constant")
    s = g.op("Relu", [g.op("Add", [y, p])])
    # The widened operand first, and no clamp after.
    q = g.op("Pad", [s, g.const([0, 0, 0, 0, 0, 3, 0, 0], np.int64)], mode="constant")
    o = g.op("Add", [q, g.conv(s, 6, 9, 1)])
    rename(g, o, "y")
    return g.model("residual_widening", [1, 5, 6, 3], [("y", [1, 9, 5, 6])])


def unsupported():
    g = Graph()
    c = g.conv("x", 3, 4, 1)
    p = g.op("GlobalAveragePool", [c])
    rename(g, p, "y")
    return g.model("unsupported", [1, 3, 8, 8], [("y", [1, 4, 1, 1])])


if __name__ == "__main__":
    for name, build in (("conv_chain", conv_chain), ("channel_ops", channel_ops), ("unsupported", unsupported),
                        ("wide_first_conv", wide_first_conv), ("residual_widening", residual_widening)):
        with open("%s/%s.onnx" % (sys.argv[1], name), "wb") as f:
            f.write(build().SerializeToString())
