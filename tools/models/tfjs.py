"""Reads TF.js graph models (JSON topology plus weight shards) and runs them with numpy.

The interpreter is deliberately plain NHWC numpy code, separate from the ONNX export, so
that it can serve as an independent reference for the converted networks.
"""

import base64
import json
import os

import numpy as np

_DTYPES = {"float32": np.float32, "int32": np.int32, "float16": np.float16, "uint8": np.uint8}


class GraphModel:
    def __init__(self, json_path):
        with open(json_path, "r", encoding="utf-8") as f:
            doc = json.load(f)
        if doc.get("format") != "graph-model":
            raise ValueError(f"{json_path}: not a TF.js graph model")
        self.nodes = {}
        self.order = []
        for node in doc["modelTopology"]["node"]:
            self.nodes[node["name"]] = node
            self.order.append(node["name"])
        self.consts = _read_weights(doc["weightsManifest"], os.path.dirname(json_path))

    def attr(self, name, key, default=None):
        a = self.nodes[name].get("attr", {}).get(key)
        if a is None:
            return default
        if "list" in a:
            lst = a["list"]
            if "i" in lst:
                return [int(v) for v in lst["i"]]
            if "s" in lst:
                return [base64.b64decode(v).decode() for v in lst["s"]]
            return []
        if "s" in a:
            return base64.b64decode(a["s"]).decode()
        if "i" in a:
            return int(a["i"])
        if "f" in a:
            return float(a["f"])
        if "b" in a:
            return bool(a["b"])
        return a

    def inputs(self, name):
        return [i for i in self.nodes[name].get("input", []) if not i.startswith("^")]

    def op(self, name):
        return self.nodes[name]["op"]

    def const(self, name):
        return self.consts[name.split(":")[0]]


def _read_weights(manifest, folder):
    consts = {}
    for group in manifest:
        blob = b""
        for p in group["paths"]:
            with open(os.path.join(folder, p), "rb") as f:
                blob += f.read()
        offset = 0
        for w in group["weights"]:
            shape = [int(d) for d in w["shape"]]
            count = int(np.prod(shape)) if shape else 1
            q = w.get("quantization")
            stored = _DTYPES[q["dtype"]] if q else _DTYPES[w["dtype"]]
            if q and q["dtype"] not in ("float16",):
                raise ValueError(f"unsupported quantization {q['dtype']} for {w['name']}")
            size = count * np.dtype(stored).itemsize
            if offset + size > len(blob):
                raise ValueError(f"weights of {w['name']} run past the end of the shard")
            data = np.frombuffer(blob, dtype=stored, count=count, offset=offset)
            offset += size
            # The inference engine takes no half-precision tensors: widen them here.
            target = np.float32 if stored == np.float16 else stored
            consts[w["name"]] = data.astype(target).reshape(shape)
    return consts


# ---------------------------------------------------------------- numpy reference


def _same_pads(size, k, s):
    out = -(-size // s)
    total = max((out - 1) * s + k - size, 0)
    return total // 2, total - total // 2


def _pad_for(x, kh, kw, sh, sw, padding, value=0.0):
    if padding == "VALID":
        return x
    t, b = _same_pads(x.shape[1], kh, sh)
    l, r = _same_pads(x.shape[2], kw, sw)
    return np.pad(x, ((0, 0), (t, b), (l, r), (0, 0)), constant_values=value)


def _windows(x, kh, kw, sh, sw):
    n, h, w, c = x.shape
    oh, ow = (h - kh) // sh + 1, (w - kw) // sw + 1
    for i in range(kh):
        for j in range(kw):
            yield i, j, x[:, i:i + sh * (oh - 1) + 1:sh, j:j + sw * (ow - 1) + 1:sw, :]


def conv2d(x, w, strides, padding):
    kh, kw, cin, cout = w.shape
    x = _pad_for(x, kh, kw, strides[1], strides[2], padding)
    out = None
    for i, j, win in _windows(x, kh, kw, strides[1], strides[2]):
        part = win.astype(np.float64) @ w[i, j].astype(np.float64)
        out = part if out is None else out + part
    return out


def depthwise(x, w, strides, padding):
    kh, kw, cin, mult = w.shape
    if mult != 1:
        raise ValueError("depth multiplier other than 1")
    x = _pad_for(x, kh, kw, strides[1], strides[2], padding)
    out = None
    for i, j, win in _windows(x, kh, kw, strides[1], strides[2]):
        part = win.astype(np.float64) * w[i, j, :, 0]
        out = part if out is None else out + part
    return out


def max_pool(x, ksize, strides, padding):
    x = _pad_for(x, ksize[1], ksize[2], strides[1], strides[2], padding, -np.inf)
    out = None
    for _, _, win in _windows(x, ksize[1], ksize[2], strides[1], strides[2]):
        out = win if out is None else np.maximum(out, win)
    return out


def resize_bilinear(x, out_h, out_w):
    """Half-pixel-centre bilinear resize of an NHWC tensor (TF and ONNX agree on it)."""
    n, h, w, c = x.shape

    def axis(size_in, size_out):
        pos = (np.arange(size_out) + 0.5) * size_in / size_out - 0.5
        pos = np.clip(pos, 0, size_in - 1)
        lo = np.floor(pos).astype(int)
        hi = np.minimum(lo + 1, size_in - 1)
        return lo, hi, pos - lo

    y0, y1, fy = axis(h, out_h)
    x0, x1, fx = axis(w, out_w)
    fy = fy[None, :, None, None]
    fx = fx[None, None, :, None]
    top = x[:, y0][:, :, x0] * (1 - fx) + x[:, y0][:, :, x1] * fx
    bottom = x[:, y1][:, :, x0] * (1 - fx) + x[:, y1][:, :, x1] * fx
    return top * (1 - fy) + bottom * fy


def _prelu(x, alpha):
    return np.where(x >= 0, x, x * alpha)


def run(model, feeds, fetch, resize_factor=None):
    """Evaluates node `fetch` with `feeds` (name -> array).

    With `resize_factor`, upsampling layers scale by that factor instead of to their stored
    size, so a fully convolutional network can run at another input size.
    """
    values = dict(feeds)

    def get(ref):
        name, _, idx = ref.partition(":")
        v = values[name] if name in values else evaluate(name)
        return v[int(idx)] if idx and isinstance(v, list) else v

    def evaluate(name):
        stack = [name]
        while stack:
            top = stack[-1]
            if top in values:
                stack.pop()
                continue
            missing = [i.split(":")[0] for i in model.inputs(top) if i.split(":")[0] not in values]
            if missing:
                stack.extend(missing)
                continue
            values[top] = _eval_node(model, top, [get(i) for i in model.inputs(top)], resize_factor)
            stack.pop()
        return values[name]

    return np.asarray(get(fetch))


def _eval_node(model, name, args, resize_factor):
    op = model.op(name)
    a = lambda key, default=None: model.attr(name, key, default)
    if op == "Const":
        return model.const(name)
    if op == "Placeholder":
        raise KeyError(f"no value fed for input {name}")
    if op in ("_FusedConv2D", "FusedDepthwiseConv2dNative"):
        fn = conv2d if op == "_FusedConv2D" else depthwise
        y = fn(args[0], args[1], a("strides"), a("padding"))
        fused = a("fused_ops", [])
        rest = args[2:]
        for f in fused:
            if f == "BiasAdd":
                y = y + rest.pop(0)
            elif f == "Relu":
                y = np.maximum(y, 0)
            elif f == "Relu6":
                y = np.clip(y, 0, 6)
            elif f == "Prelu":
                y = _prelu(y, rest.pop(0))
            else:
                raise ValueError(f"unsupported fused op {f} in {name}")
        return y
    if op == "DepthwiseConv2dNative":
        return depthwise(args[0], args[1], a("strides"), a("padding"))
    if op == "Conv2D":
        return conv2d(args[0], args[1], a("strides"), a("padding"))
    if op == "MaxPool":
        return max_pool(args[0], a("ksize"), a("strides"), a("padding"))
    if op in ("AddV2", "Add", "BiasAdd"):
        return args[0] + args[1]
    if op == "Sub":
        return args[0] - args[1]
    if op == "Mul":
        return args[0] * args[1]
    if op == "RealDiv":
        return args[0] / args[1]
    if op == "Relu":
        return np.maximum(args[0], 0)
    if op == "Relu6":
        return np.clip(args[0], 0, 6)
    if op == "Prelu":
        return _prelu(args[0], args[1])
    if op == "Sigmoid":
        return 1.0 / (1.0 + np.exp(-args[0]))
    if op == "Pad":
        return np.pad(args[0], [tuple(p) for p in args[1].astype(int)])
    if op == "Reshape":
        return args[0].reshape([int(d) for d in args[1]])
    if op in ("Identity", "Cast"):
        return args[0].astype(np.float64) if op == "Cast" else args[0]
    if op == "ExpandDims":
        return np.expand_dims(args[0], int(np.asarray(args[1]).ravel()[0]))
    if op == "Squeeze":
        return np.squeeze(args[0], axis=tuple(a("squeeze_dims")))
    if op == "Unpack":
        axis = a("axis", 0)
        return [np.take(args[0], i, axis=axis) for i in range(args[0].shape[axis])]
    if op == "ResizeBilinear":
        if a("align_corners") or not a("half_pixel_centers"):
            raise ValueError(f"{name}: only half-pixel bilinear resizing is supported")
        size = [int(v) for v in args[1]]
        if resize_factor:
            size = [args[0].shape[1] * resize_factor, args[0].shape[2] * resize_factor]
        return resize_bilinear(args[0], size[0], size[1])
    raise ValueError(f"unsupported op {op} in {name}")
