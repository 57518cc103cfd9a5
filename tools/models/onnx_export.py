"""Translates the convolutional part of a TF.js graph model into ONNX nodes (NCHW).

Only the operators the three source networks use are handled, and only in forms that
OpenCV 4.6 DNN imports correctly at opset 11.
"""

import numpy as np
from onnx import TensorProto, helper, numpy_helper

from tfjs import _same_pads


class Builder:
    def __init__(self):
        self.nodes = []
        self.initializers = []
        self._count = 0

    def fresh(self, hint):
        self._count += 1
        return f"{hint}_{self._count}"

    def const(self, array, hint="const", dtype=np.float32):
        name = self.fresh(hint)
        self.initializers.append(numpy_helper.from_array(np.asarray(array, dtype=dtype), name))
        return name

    def add(self, op, inputs, hint=None, output=None, **attrs):
        output = output or self.fresh(hint or op.lower())
        self.nodes.append(helper.make_node(op, inputs, [output], **attrs))
        return output

    # ---- building blocks used by the adapters
    def conv(self, x, weight, bias=None, strides=(1, 1), pads=(0, 0, 0, 0), group=1, hint="conv", output=None):
        weight = np.asarray(weight, np.float32)
        inputs = [x, self.const(weight, hint + "_w")]
        if bias is not None:
            inputs.append(self.const(np.asarray(bias, np.float32), hint + "_b"))
        return self.add("Conv", inputs, hint, output, kernel_shape=list(weight.shape[2:]),
                        strides=list(strides), pads=list(pads), group=group)

    def relu6(self, x):
        # Standard opset-11 form here; clip_bounds_as_attributes() turns it into the form the
        # engine loads and fuses into the convolution before it.
        return self.add("Clip", [x, self.const(np.float32(0.0), "zero"), self.const(np.float32(6.0), "six")])

    def resize(self, x, factor, hint="resize"):
        roi = self.const(np.zeros(0, np.float32), "roi")
        scales = self.const(np.array([1, 1, factor, factor], np.float32), "scales")
        return self.add("Resize", [x, roi, scales], hint, mode="linear",
                        coordinate_transformation_mode="half_pixel")

    def model(self, inputs, outputs, name):
        graph = helper.make_graph(self.nodes, name, inputs, outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)],
                                  producer_name="tavrinlumo-models")
        model.ir_version = 6
        return model


def clip_bounds_as_attributes(model):
    """Rewrites Clip(x, min, max) with constant bounds into Clip(x) with min and max attributes.

    OpenCV 4.6 DNN imports only that (opset-10) form of Clip and then fuses it into the
    convolution before it as ReLU6; with bounds as inputs the network does not load at all.
    The result no longer passes onnx.checker at opset 11, so check before calling this.
    """
    consts = {t.name: t for t in model.graph.initializer}
    used = set()
    for node in model.graph.node:
        if node.op_type != "Clip" or len(node.input) != 3:
            continue
        bounds = [consts.get(name) for name in node.input[1:]]
        if any(b is None for b in bounds):
            raise ValueError(f"Clip {node.output[0]}: bounds must be constants")
        low, high = (float(numpy_helper.to_array(b)) for b in bounds)
        del node.input[1:]
        node.attribute.extend([helper.make_attribute("min", low), helper.make_attribute("max", high)])
    for node in model.graph.node:
        used.update(node.input)
    kept = [t for t in model.graph.initializer if t.name in used]
    del model.graph.initializer[:]
    model.graph.initializer.extend(kept)
    return model


def tensor_info(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, list(shape))


class Translator:
    """Emits ONNX nodes for TF nodes on demand; tensors are tracked as (name, C, H, W)."""

    def __init__(self, model, builder, seeds, resize_factor=2):
        self.m = model
        self.b = builder
        self.done = dict(seeds)
        self.resize_factor = resize_factor

    def get(self, tf_name):
        tf_name = tf_name.split(":")[0]
        stack = [tf_name]
        while stack:
            top = stack[-1]
            if top in self.done:
                stack.pop()
                continue
            pending = [i.split(":")[0] for i in self._tensor_inputs(top) if i.split(":")[0] not in self.done]
            if pending:
                stack.extend(pending)
                continue
            self.done[top] = self._emit(top)
            stack.pop()
        return self.done[tf_name]

    def _tensor_inputs(self, name):
        return [i for i in self.m.inputs(name) if self.m.op(i.split(":")[0]) != "Const"]

    def _conv_pads(self, h, w, kh, kw, sh, sw, padding):
        if padding == "VALID":
            return (0, 0, 0, 0)
        t, bt = _same_pads(h, kh, sh)
        l, r = _same_pads(w, kw, sw)
        return (t, l, bt, r)

    def _padded(self, x, c, h, w, pads):
        """Asymmetric padding goes into an explicit Pad so every Conv stays symmetric."""
        t, l, bt, r = pads
        if t == bt and l == r:
            return x, pads, h, w
        y = self.b.add("Pad", [x, self.b.const(np.array([0, 0, t, l, 0, 0, bt, r], np.int64), "pads", np.int64)],
                       "pad", mode="constant")
        return y, (0, 0, 0, 0), h + t + bt, w + l + r

    def _emit(self, name):
        m, b = self.m, self.b
        op = m.op(name)
        attr = lambda key, default=None: m.attr(name, key, default)
        args = m.inputs(name)
        if op in ("_FusedConv2D", "DepthwiseConv2dNative", "FusedDepthwiseConv2dNative"):
            x, c, h, w = self.get(args[0])
            kernel = m.const(args[1])
            kh, kw = kernel.shape[:2]
            strides = attr("strides")
            pads = self._conv_pads(h, w, kh, kw, strides[1], strides[2], attr("padding"))
            x, pads, ph, pw = self._padded(x, c, h, w, pads)
            if op == "_FusedConv2D":
                weight = kernel.transpose(3, 2, 0, 1)
                group, cout = 1, kernel.shape[3]
            else:
                if kernel.shape[3] != 1:
                    raise ValueError(f"{name}: depth multiplier other than 1")
                weight = kernel.transpose(2, 3, 0, 1)
                group, cout = c, c
            fused = attr("fused_ops", [])
            extra = [m.const(a) for a in args[2:]]
            bias = None
            if fused and fused[0] == "BiasAdd":
                bias = extra.pop(0)
                fused = fused[1:]
            y = b.conv(x, weight, bias, strides[1:3], pads, group)
            for f in fused:
                if f == "Relu":
                    y = b.add("Relu", [y])
                elif f == "Relu6":
                    y = b.relu6(y)
                elif f == "Prelu":
                    y = b.add("PRelu", [y, b.const(extra.pop(0).reshape(-1, 1, 1), "slope")])
                else:
                    raise ValueError(f"{name}: unsupported fused op {f}")
            oh = (ph + pads[0] + pads[2] - kh) // strides[1] + 1
            ow = (pw + pads[1] + pads[3] - kw) // strides[2] + 1
            return (y, cout, oh, ow)
        if op == "MaxPool":
            x, c, h, w = self.get(args[0])
            k, s = attr("ksize"), attr("strides")
            pads = self._conv_pads(h, w, k[1], k[2], s[1], s[2], attr("padding"))
            if pads != (0, 0, 0, 0):
                raise ValueError(f"{name}: padded max pooling is not needed by these networks")
            y = b.add("MaxPool", [x], kernel_shape=k[1:3], strides=s[1:3])
            return (y, c, (h - k[1]) // s[1] + 1, (w - k[2]) // s[2] + 1)
        if op == "AddV2":
            (x, c, h, w), (y, c2, h2, w2) = self.get(args[0]), self.get(args[1])
            if (c, h, w) != (c2, h2, w2):
                raise ValueError(f"{name}: broadcasting add")
            return (b.add("Add", [x, y]), c, h, w)
        if op == "Relu":
            x, c, h, w = self.get(args[0])
            return (b.add("Relu", [x]), c, h, w)
        if op == "Prelu":
            x, c, h, w = self.get(args[0])
            return (b.add("PRelu", [x, b.const(m.const(args[1]).reshape(-1, 1, 1), "slope")]), c, h, w)
        if op == "Sigmoid":
            x, c, h, w = self.get(args[0])
            return (b.add("Sigmoid", [x]), c, h, w)
        if op == "Pad":
            x, c, h, w = self.get(args[0])
            p = m.const(args[1]).astype(np.int64)  # NHWC pairs
            nchw = [p[0], p[3], p[1], p[2]]
            pads = np.array([q[0] for q in nchw] + [q[1] for q in nchw], np.int64)
            y = b.add("Pad", [x, b.const(pads, "pads", np.int64)], mode="constant")
            return (y, c + p[3].sum(), h + p[1].sum(), w + p[2].sum())
        if op == "ResizeBilinear":
            if attr("align_corners") or not attr("half_pixel_centers"):
                raise ValueError(f"{name}: only half-pixel bilinear resizing is supported")
            x, c, h, w = self.get(args[0])
            f = self.resize_factor
            return (b.resize(x, f), c, h * f, w * f)
        if op == "Identity":
            return self.get(args[0])
        raise ValueError(f"{name}: unsupported op {op}")


def fold_input_scaling(model):
    """Folds a 1x1 convolution that only rescales the input's samples into the convolution after it.

    The adapters turn the libraries' samples into what the source network expects with a 1x1
    convolution (channel order, range); on the full-size input that costs as much as a real layer.
    A per-sample affine map commutes with the zero padding that follows it only where the padding
    is the sample value the map sends to 0, so the Pads in between get that value and the next
    convolution takes the map into its weights: the same numbers, one layer less.
    """
    consts = {t.name: t for t in model.graph.initializer}
    consumers = {}
    for node in model.graph.node:
        for name in node.input:
            consumers.setdefault(name, []).append(node)

    def array(name):
        return numpy_helper.to_array(consts[name]) if name in consts else None

    def attrs(node):
        return {a.name: helper.get_attribute_value(a) for a in node.attribute}

    removed = set()
    for scale in list(model.graph.node):
        if scale.op_type != "Conv" or len(consumers.get(scale.output[0], [])) != 1:
            continue
        a = attrs(scale)
        w = array(scale.input[1])
        if w is None or w.shape[2:] != (1, 1) or a.get("group", 1) != 1 or any(a.get("pads", [0])):
            continue
        if any(s != 1 for s in a.get("strides", [1])):
            continue
        bias = array(scale.input[2]) if len(scale.input) > 2 else np.zeros(w.shape[0], np.float32)
        if bias is None:
            continue
        # Pads between the scaling and the convolution it folds into.
        pads, node = [], consumers[scale.output[0]][0]
        while node.op_type == "Pad" and len(consumers.get(node.output[0], [])) == 1:
            if len(node.input) > 2 or attrs(node).get("mode", b"constant") not in (b"constant", "constant"):
                break
            pads.append(node)
            node = consumers[node.output[0]][0]
        conv = node
        if conv.op_type != "Conv" or attrs(conv).get("group", 1) != 1:
            continue
        conv_w = array(conv.input[1])
        if conv_w is None or conv_w.shape[1] != w.shape[0]:
            continue
        if any(attrs(conv).get("pads", [0])):
            continue
        m = w[:, :, 0, 0].astype(np.float64)  # out x in
        # The one sample value (equal in every channel) the map sends to 0, if there is one.
        value = float(np.linalg.lstsq(m.sum(axis=1, keepdims=True), -bias.astype(np.float64), rcond=None)[0][0])
        if not np.allclose(m.sum(axis=1) * value + bias, 0.0, atol=1e-6):
            continue
        wide = conv_w.astype(np.float64)
        folded_w = np.einsum("oakl,ai->oikl", wide, m).astype(np.float32)
        conv_b = array(conv.input[2]) if len(conv.input) > 2 else np.zeros(conv_w.shape[0], np.float32)
        if conv_b is None:
            continue
        folded_b = (conv_b + np.einsum("oakl,a->o", wide, bias)).astype(np.float32)
        consts[conv.input[1]].CopyFrom(numpy_helper.from_array(folded_w, conv.input[1]))
        if len(conv.input) > 2:
            consts[conv.input[2]].CopyFrom(numpy_helper.from_array(folded_b, conv.input[2]))
        else:
            model.graph.initializer.append(numpy_helper.from_array(folded_b, conv.input[1] + "_b"))
            conv.input.append(conv.input[1] + "_b")
        for pad in pads:
            name = pad.output[0] + "_value"
            model.graph.initializer.append(numpy_helper.from_array(np.array(value, np.float32), name))
            pad.input.append(name)
        (pads[0] if pads else conv).input[0] = scale.input[0]
        removed.add(scale.output[0])
    kept = [n for n in model.graph.node if n.output[0] not in removed]
    del model.graph.node[:]
    model.graph.node.extend(kept)
    used = {name for node in model.graph.node for name in node.input}
    initializers = [t for t in model.graph.initializer if t.name in used]
    del model.graph.initializer[:]
    model.graph.initializer.extend(initializers)
    return model
