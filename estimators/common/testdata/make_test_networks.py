#!/usr/bin/python3
"""Writes tiny networks with the input and output shapes of the three estimators, split the way the
model files are: <name>.desc (ModelProto without initializers) and <name>.weights (a ModelProto
holding only graph.initializer). Outputs are constants set by convolution biases, so a test knows
exactly what the network says whatever the image."""

import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def constant_head(x, name, channels, bias, prefix, nodes, inits):
    """NCHW input -> zero-weight 1x1 conv with the given bias -> global average: [1, C, 1, 1]."""
    w = numpy_helper.from_array(np.zeros((channels, 3, 1, 1), np.float32), prefix + "_w")
    b = numpy_helper.from_array(np.asarray(bias, np.float32), prefix + "_b")
    inits += [w, b]
    nodes.append(helper.make_node("Conv", [x, w.name, b.name], [prefix + "_conv"], kernel_shape=[1, 1]))
    nodes.append(helper.make_node("GlobalAveragePool", [prefix + "_conv"], [name]))


def nhwc_input(name, h, w, nodes):
    nodes.append(helper.make_node("Transpose", [name], ["nchw"], perm=[0, 3, 1, 2]))
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, h, w, 3])


def reshape(src, dst, shape, nodes, inits):
    s = numpy_helper.from_array(np.asarray(shape, np.int64), dst + "_shape")
    inits.append(s)
    nodes.append(helper.make_node("Reshape", [src, s.name], [dst]))


def detector():
    nodes, inits = [], []
    inp = nhwc_input("input/input_data:0", 160, 224, nodes)
    # One position per output; the first holds a head-shoulder and a head candidate at network
    # centre (112, 80), 30 x 40, score 0.9; the second output finds nothing.
    box = [112, 80, 30, 40, 1.0, 0.9]
    constant_head("nchw", "l4", 12, box + box, "l", nodes, inits)
    constant_head("nchw", "m4", 12, [0] * 12, "m", nodes, inits)
    reshape("l4", "pred_lbbox/concat_3:0", [1, 12, 1, 1, 1], nodes, inits)
    reshape("m4", "pred_mbbox/concat_3:0", [1, 12, 1, 1, 1], nodes, inits)
    outs = [helper.make_tensor_value_info(n, TensorProto.FLOAT, [1, 12, 1, 1, 1])
            for n in ("pred_lbbox/concat_3:0", "pred_mbbox/concat_3:0")]
    return helper.make_graph(nodes, "detector", [inp], outs, inits)


def detector_wrong_shape():
    nodes, inits = [], []
    inp = nhwc_input("input/input_data:0", 160, 224, nodes)
    constant_head("nchw", "a", 12, [0] * 12, "a", nodes, inits)
    constant_head("nchw", "b", 12, [0] * 12, "b", nodes, inits)
    outs = [helper.make_tensor_value_info(n, TensorProto.FLOAT, [1, 12, 1, 1]) for n in ("a", "b")]
    return helper.make_graph(nodes, "detector_wrong_shape", [inp], outs, inits)


def pose():
    nodes, inits = [], []
    inp = nhwc_input("input_1:0", 112, 144, nodes)
    w = numpy_helper.from_array(np.zeros((9, 3, 1, 1), np.float32), "p_w")
    b = numpy_helper.from_array(np.full(9, 0.5, np.float32), "p_b")
    inits += [w, b]
    nodes.append(helper.make_node("Conv", ["nchw", "p_w", "p_b"], ["p_conv"], kernel_shape=[1, 1]))
    nodes.append(helper.make_node("AveragePool", ["p_conv"], ["p_pool"], kernel_shape=[8, 8], strides=[8, 8]))
    nodes.append(helper.make_node("Transpose", ["p_pool"], ["maps"], perm=[0, 2, 3, 1]))
    outs = [helper.make_tensor_value_info("maps", TensorProto.FLOAT, [1, 14, 18, 9])]
    return helper.make_graph(nodes, "pose", [inp], outs, inits)


def head_pose():
    nodes, inits = [], []
    inp = nhwc_input("headPose_Input", 64, 64, nodes)
    outs = []
    for k in range(3):
        name = "output_%d" % (k + 1)
        constant_head("nchw", name + "_4d", 16, [0] * 16, "h%d" % k, nodes, inits)
        reshape(name + "_4d", name, [1, 16], nodes, inits)
        outs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, 16]))
    # Face points: nose, image-left eye, image-right eye as fractions of the input's side.
    constant_head("nchw", "output_4_4d", 6, [0.5, 0.6, 0.3, 0.4, 0.7, 0.4], "h3", nodes, inits)
    reshape("output_4_4d", "output_4", [1, 6], nodes, inits)
    outs.append(helper.make_tensor_value_info("output_4", TensorProto.FLOAT, [1, 6]))
    return helper.make_graph(nodes, "head_pose", [inp], outs, inits)


def write_split(graph, path_base):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 6
    onnx.checker.check_model(model)
    weights = onnx.ModelProto()
    weights.graph.initializer.extend(model.graph.initializer)
    del model.graph.initializer[:]
    with open(path_base + ".desc", "wb") as f:
        f.write(model.SerializeToString())
    with open(path_base + ".weights", "wb") as f:
        f.write(weights.SerializeToString())


if __name__ == "__main__":
    out = sys.argv[1]
    for name, build in (("detector", detector), ("detector_wrong_shape", detector_wrong_shape),
                        ("pose", pose), ("head_pose", head_pose)):
        write_split(build(), "%s/%s" % (out, name))
