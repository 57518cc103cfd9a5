"""The three networks: source graph plus the input and output layers the libraries expect.

Each network is described twice: `build_*` emits the ONNX graph, `reference_*` computes the
same result straight from the source model with the numpy interpreter. The constants below
are the only thing the two share.
"""

import math

import numpy as np

import tfjs
from onnx_export import Builder, Translator, tensor_info

# ----------------------------------------------------------------------------- detector
DETECTOR_INPUT = "input/input_data:0"
DETECTOR_OUTPUTS = ("pred_lbbox/concat_3:0", "pred_mbbox/concat_3:0")  # name order
DETECTOR_H, DETECTOR_W = 160, 224
_BF = "StatefulPartitionedCall/functional_1/"
# (classifier conv, regressor conv, anchors per cell, stride); the coarse grid first so that
# it feeds the output that sorts first.
DETECTOR_BRANCHES = (
    (_BF + "conv2d_18/BiasAdd", _BF + "conv2d_20/BiasAdd", 6, 16),
    (_BF + "conv2d_17/BiasAdd", _BF + "conv2d_19/BiasAdd", 2, 8),
)
# Boxes derived from the face box (centre cx, cy and size w, h from the face detector):
# (centre x shift, centre y shift) in face widths/heights, (width, height) factors.
# The head box is about 1.45 face boxes: it covers hair and ears, gives the head-pose
# network the margin it was trained with, and makes the distance estimate (pinhole with a
# 14.5 cm head) read true distances at a 70 degree field of view.
HEAD_BOX = (0.0, -0.10, 1.45, 1.45)
# Head and shoulders: from above the hair to below the shoulders, about three faces wide.
HEAD_SHOULDER_BOX = (0.0, 0.70, 3.40, 3.00)
# The source network's confidence is generous with face-like clutter (0.3 to 0.6 on a spacesuit
# ring or a flag) while real faces sit above 0.9. The user chooser treats anything above 0.2 in
# the lower half as somebody sitting there, so the logit is sharpened and shifted: a raw 0.5
# becomes 0.12, 0.75 becomes 0.55 and 0.92 becomes 0.95.
SCORE_GAIN, SCORE_SHIFT = 2.0, -2.0


def detector_anchor_grid(stride, anchors):
    """Anchor centres in input pixels, [anchors, H, W] each for x and y."""
    h, w = DETECTOR_H // stride, DETECTOR_W // stride
    ys, xs = np.meshgrid((np.arange(h) + 0.5) * stride, (np.arange(w) + 0.5) * stride, indexing="ij")
    return np.broadcast_to(xs, (anchors, h, w)), np.broadcast_to(ys, (anchors, h, w))


def _box_rows(box):
    """Rows of the linear map (face dx, dy, w, h, objectness, 1) -> box channels."""
    sx, sy, kw, kh = box
    return [
        [1, 0, sx, 0, 0, 0],
        [0, 1, 0, sy, 0, 0],
        [0, 0, kw, 0, 0, 0],
        [0, 0, 0, kh, 0, 0],
        [0, 0, 0, 0, 1, 0],
        [0, 0, 0, 0, 0, 1],
    ]


DETECTOR_HEAD_MAP = np.array(_box_rows(HEAD_SHOULDER_BOX) + _box_rows(HEAD_BOX), np.float64)  # 12 x 6


def build_detector(model):
    b = Builder()
    x = b.add("Transpose", [DETECTOR_INPUT], perm=[0, 3, 1, 2])
    # B,G,R in [0,1] -> R,G,B in [-1,1]
    w = np.zeros((3, 3, 1, 1), np.float32)
    for o in range(3):
        w[o, 2 - o] = 2.0
    x = b.conv(x, w, [-1.0] * 3, hint="to_rgb")
    tr = Translator(model, b, {"input": (x, 3, DETECTOR_H, DETECTOR_W)})
    outputs = []
    for (cls, reg, anchors, stride), out_name in zip(DETECTOR_BRANCHES, DETECTOR_OUTPUTS):
        c_name, _, gh, gw = tr.get(cls)
        r_name, _, _, _ = tr.get(reg)
        logit = b.add("Add", [b.add("Mul", [c_name, b.const(np.array([SCORE_GAIN], np.float32), "gain")]),
                              b.const(np.array([SCORE_SHIFT], np.float32), "shift")])
        features = b.add("Concat", [r_name, b.add("Sigmoid", [logit])], axis=1)
        # One 1x1 conv maps every anchor's raw values to its 12 box channels; output channel
        # k * anchors + a so that a reshape gives [1, 12, anchors, H, W].
        weight = np.zeros((12 * anchors, 17 * anchors, 1, 1), np.float32)
        bias = np.zeros(12 * anchors, np.float32)
        offsets = np.zeros((1, 12 * anchors, gh, gw), np.float32)
        ax, ay = detector_anchor_grid(stride, anchors)
        for a in range(anchors):
            for k in range(12):
                row = DETECTOR_HEAD_MAP[k]
                out = k * anchors + a
                for j in range(4):
                    weight[out, a * 16 + j] = row[j]
                weight[out, 16 * anchors + a] = row[4]
                bias[out] = row[5]
                offsets[0, out] = row[0] * ax[a] + row[1] * ay[a]
        y = b.conv(features, weight, bias, hint="boxes")
        y = b.add("Add", [y, b.const(offsets, "anchors")])
        shape = [1, 12, anchors, gh, gw]
        b.add("Reshape", [y, b.const(np.array(shape, np.int64), "shape", np.int64)], output=out_name)
        outputs.append(tensor_info(out_name, shape))
    return b.model([tensor_info(DETECTOR_INPUT, [1, DETECTOR_H, DETECTOR_W, 3])], outputs, "detector")


def reference_detector(model, image):
    """image: [160, 224, 3] B,G,R in [0,1] -> the two outputs as float64 arrays."""
    x = (image[:, :, ::-1] * 2.0 - 1.0)[None]
    results = []
    for cls, reg, anchors, stride in DETECTOR_BRANCHES:
        logits = tfjs.run(model, {"input": x}, cls)[0]  # H, W, anchors
        raw = tfjs.run(model, {"input": x}, reg)[0]  # H, W, 16 * anchors
        h, w = logits.shape[:2]
        ax, ay = detector_anchor_grid(stride, anchors)
        out = np.zeros((1, 12, anchors, h, w))
        for a in range(anchors):
            r = raw[:, :, a * 16:a * 16 + 4]
            face = [r[:, :, 0] + ax[a], r[:, :, 1] + ay[a], r[:, :, 2], r[:, :, 3]]
            score = 1.0 / (1.0 + np.exp(-(SCORE_GAIN * logits[:, :, a] + SCORE_SHIFT)))
            for group, (sx, sy, kw, kh) in enumerate((HEAD_SHOULDER_BOX, HEAD_BOX)):
                base = group * 6
                out[0, base + 0, a] = face[0] + sx * face[2]
                out[0, base + 1, a] = face[1] + sy * face[3]
                out[0, base + 2, a] = kw * face[2]
                out[0, base + 3, a] = kh * face[3]
                out[0, base + 4, a] = score
                out[0, base + 5, a] = 1.0
        results.append(out)
    return results


# ----------------------------------------------------------------------------- keypoints
KEYPOINT_INPUT = "input_1:0"
KEYPOINT_OUTPUT = " Mconv7_stage2_L2/convolution:0"
KEYPOINT_H, KEYPOINT_W, KEYPOINT_STRIDE = 112, 144, 8
# The source network runs on the input as it is (its 192 x 192 training scale suits an upper
# body that fills the input). Its FPN needs sides that are multiples of 32, so the input is
# padded with grey at the bottom and right to 128 x 160; the 1/4-resolution heatmaps of the
# real input are then max-pooled 2 x 2 to the 1/8 output grid.
KEYPOINT_SCALE = 1
KEYPOINT_SOURCE_MULTIPLE = 32
KEYPOINT_HEAT_STRIDE = 4
_MN = "StatefulPartitionedCall/"
KEYPOINT_SOURCE_INPUT = _MN + "sub_1"  # the source graph's own normalisation ends here
KEYPOINT_HEATMAPS = _MN + "Sigmoid"
# Source (COCO) channel of each output channel; None: not a source keypoint. Image-left is
# the person's right on a camera that does not mirror.
KEYPOINT_SOURCES = (0, None, 6, 5, 2, 1, 4, 3, None)
NECK_CHANNEL = 1
NECK_FROM = (6, 5)
# The neck sits midway between the shoulders: the product of two Gaussian-blurred shoulder
# maps peaks at the midpoint. Unnormalised kernels keep the peak height of a one-cell blob.
NECK_SIGMA = (1.5, 5.0)  # rows, columns, in output cells
NECK_RADIUS = (3, 7)
NECK_GAIN = 0.25  # brings the peak near the geometric mean of the shoulder peaks


def _gauss(sigma, radius):
    t = np.arange(-radius, radius + 1, dtype=np.float64)
    return np.exp(-0.5 * (t / sigma) ** 2)


def neck_kernel():
    return np.outer(_gauss(NECK_SIGMA[0], NECK_RADIUS[0]), _gauss(NECK_SIGMA[1], NECK_RADIUS[1]))


def keypoint_geometry():
    """(scaled height, width), (height, width) the source network sees, heatmap cells per output cell."""
    h, w = KEYPOINT_H * KEYPOINT_SCALE, KEYPOINT_W * KEYPOINT_SCALE
    pool = KEYPOINT_STRIDE * KEYPOINT_SCALE / KEYPOINT_HEAT_STRIDE
    if h != int(h) or w != int(w) or pool != int(pool):
        raise ValueError("the keypoint scale must map output cells onto whole heatmap cells")
    m = KEYPOINT_SOURCE_MULTIPLE
    return (int(h), int(w)), (-(-int(h) // m) * m, -(-int(w) // m) * m), int(pool)


def build_keypoints(model):
    b = Builder()
    (h, w), (ph, pw), pool = keypoint_geometry()
    oh, ow = KEYPOINT_H // KEYPOINT_STRIDE, KEYPOINT_W // KEYPOINT_STRIDE
    x = b.add("Transpose", [KEYPOINT_INPUT], perm=[0, 3, 1, 2])
    x = b.conv(x, np.eye(3, dtype=np.float32).reshape(3, 3, 1, 1) / 127.5, [-1.0] * 3, hint="normalise")
    if KEYPOINT_SCALE != 1:
        x = b.resize(x, KEYPOINT_SCALE)
    if (ph, pw) != (h, w):
        # 0 after the normalisation: the same grey the caller pads with.
        x = b.add("Pad", [x, b.const(np.array([0, 0, 0, 0, 0, 0, ph - h, pw - w], np.int64), "pads", np.int64)],
                  mode="constant")
    tr = Translator(model, b, {KEYPOINT_SOURCE_INPUT: (x, 3, ph, pw)})
    heat, channels, _, _ = tr.get(KEYPOINT_HEATMAPS)
    heat = b.add("MaxPool", [heat], kernel_shape=[pool, pool], strides=[pool, pool])
    if (ph, pw) != (h, w):
        heat = b.add("Slice", [heat, b.const(np.array([0, 0], np.int64), "starts", np.int64),
                               b.const(np.array([oh, ow], np.int64), "ends", np.int64),
                               b.const(np.array([2, 3], np.int64), "axes", np.int64)])
    select = np.zeros((9, channels, 1, 1), np.float32)
    for out, src in enumerate(KEYPOINT_SOURCES):
        if src is not None:
            select[out, src] = 1.0
    picked = b.conv(heat, select, hint="select")
    shoulders = np.zeros((2, channels, 1, 1), np.float32)
    for i, src in enumerate(NECK_FROM):
        shoulders[i, src] = 1.0
    s = b.conv(heat, shoulders, hint="shoulders")
    k = neck_kernel().astype(np.float32)
    s = b.conv(s, np.stack([k, k])[:, None], strides=(1, 1),
               pads=(NECK_RADIUS[0], NECK_RADIUS[1], NECK_RADIUS[0], NECK_RADIUS[1]), group=2, hint="blur")
    left = b.conv(s, np.array([1, 0], np.float32).reshape(1, 2, 1, 1), hint="left")
    right = b.conv(s, np.array([0, 1], np.float32).reshape(1, 2, 1, 1), hint="right")
    neck = b.add("Sqrt", [b.add("Mul", [left, right])])
    place = np.zeros((9, 1, 1, 1), np.float32)
    place[NECK_CHANNEL] = NECK_GAIN
    y = b.add("Add", [picked, b.conv(neck, place, hint="neck")])
    b.add("Transpose", [y], output=KEYPOINT_OUTPUT, perm=[0, 2, 3, 1])
    return b.model([tensor_info(KEYPOINT_INPUT, [1, KEYPOINT_H, KEYPOINT_W, 3])],
                   [tensor_info(KEYPOINT_OUTPUT, [1, oh, ow, 9])], "keypoints")


def reference_keypoints(model, image):
    """image: [112, 144, 3] R,G,B in 0..255 -> [1, 14, 18, 9] (NHWC)."""
    (h, w), (ph, pw), pool = keypoint_geometry()
    x = (image / 127.5 - 1.0)[None]
    if KEYPOINT_SCALE != 1:
        x = tfjs.resize_bilinear(x, h, w)
    x = np.pad(x, ((0, 0), (0, ph - h), (0, pw - w), (0, 0)))
    heat = tfjs.run(model, {KEYPOINT_SOURCE_INPUT: x}, KEYPOINT_HEATMAPS, resize_factor=2)[0]
    oh, ow = KEYPOINT_H // KEYPOINT_STRIDE, KEYPOINT_W // KEYPOINT_STRIDE
    pooled = heat[:oh * pool, :ow * pool].reshape(oh, pool, ow, pool, -1).max(axis=(1, 3))
    out = np.zeros((1, oh, ow, 9))
    for c, src in enumerate(KEYPOINT_SOURCES):
        if src is not None:
            out[0, :, :, c] = pooled[:, :, src]
    k = neck_kernel()
    ry, rx = NECK_RADIUS

    def blur(m):
        padded = np.pad(m, ((ry, ry), (rx, rx)))
        return sum(k[i, j] * padded[i:i + oh, j:j + ow] for i in range(2 * ry + 1) for j in range(2 * rx + 1))

    out[0, :, :, NECK_CHANNEL] = NECK_GAIN * np.sqrt(blur(pooled[:, :, NECK_FROM[0]]) * blur(pooled[:, :, NECK_FROM[1]]))
    return out


# ----------------------------------------------------------------------------- head pose
HEADPOSE_INPUT = "headPose_Input"
HEADPOSE_OUTPUTS = ("output_1", "output_2", "output_3", "output_4")
HEADPOSE_SIZE = 64
MESH_SIZE = 192
MESH_OUTPUT = "StatefulPartitionedCall/model_1/conv2d_21/BiasAdd"
# Face mesh points, image-left side first (the person's right on a camera that does not mirror).
EYE_CORNERS = ((33,), (263,))
CHEEKS = ((234, 127), (454, 356))
FOREHEAD_CHIN = ((10,), (152,))
# Stage-1 feature slots of yaw, pitch and roll; the regression head routes them (see README).
ANGLE_SLOTS = (8, 9, 10)
# The fourth output: nose tip, image-left eye and image-right eye (each eye the mean of its
# contour), x and y as fractions of the input's side, so that the pose estimator can take the
# face points from the mesh instead of running the keypoint network on the face again.
FACE_POINTS = ((1,), (33, 133, 159, 145, 160, 144, 158, 153), (263, 362, 386, 374, 387, 373, 385, 380))


def face_point_weights():
    """[6, 1404]: x and y of each face point as the mean of its mesh points, over the mesh side."""
    w = np.zeros((2 * len(FACE_POINTS), 468 * 3))
    for i, points in enumerate(FACE_POINTS):
        for coord in range(2):
            for p in points:
                w[2 * i + coord, p * 3 + coord] += 1.0 / (len(points) * MESH_SIZE)
    return w


def _axis_weights(pair, coord):
    """Weights over the 1404 mesh values giving mean(second)[coord] - mean(first)[coord]."""
    w = np.zeros(468 * 3)
    for sign, points in ((-1.0, pair[0]), (1.0, pair[1])):
        for p in points:
            w[p * 3 + coord] += sign / len(points)
    return w


def headpose_angles_from_mesh(mesh):
    """The same angle formulas as the graph, on a [468, 3] mesh (degrees: yaw, pitch, roll)."""
    flat = mesh.reshape(-1)
    d = lambda pair, c: float(_axis_weights(pair, c) @ flat)
    deg = 180.0 / math.pi
    yaw = math.atan(d(CHEEKS, 2) / math.hypot(d(CHEEKS, 0), d(CHEEKS, 1))) * deg
    pitch = math.atan(-d(FOREHEAD_CHIN, 2) / math.hypot(d(FOREHEAD_CHIN, 0), d(FOREHEAD_CHIN, 1))) * deg
    roll = math.atan(d(EYE_CORNERS, 1) / d(EYE_CORNERS, 0)) * deg
    return yaw, pitch, roll


def build_headpose(model):
    b = Builder()
    x = b.add("Transpose", [HEADPOSE_INPUT], perm=[0, 3, 1, 2])
    w = np.zeros((3, 3, 1, 1), np.float32)
    for o in range(3):
        w[o, 2 - o] = 1.0 / 255.0
    x = b.conv(x, w, hint="to_rgb")
    x = b.resize(x, MESH_SIZE // HEADPOSE_SIZE)
    tr = Translator(model, b, {"input_1": (x, 3, MESH_SIZE, MESH_SIZE)})
    mesh, _, _, _ = tr.get(MESH_OUTPUT)

    def component(pair, coord):
        return b.conv(mesh, _axis_weights(pair, coord).reshape(1, -1, 1, 1), hint="axis")

    def angle(num, den_x, den_y, sign=1.0):
        if den_y is None:
            den = den_x
        else:
            den = b.add("Sqrt", [b.add("Add", [b.add("Mul", [den_x, den_x]), b.add("Mul", [den_y, den_y])])])
        a = b.add("Atan", [b.add("Div", [num, den])])
        return b.add("Mul", [a, b.const(np.float32(sign * 180.0 / math.pi), "deg")])

    yaw = angle(component(CHEEKS, 2), component(CHEEKS, 0), component(CHEEKS, 1))
    pitch = angle(component(FOREHEAD_CHIN, 2), component(FOREHEAD_CHIN, 0), component(FOREHEAD_CHIN, 1), -1.0)
    roll = angle(component(EYE_CORNERS, 1), component(EYE_CORNERS, 0), None)
    angles = b.add("Concat", [yaw, pitch, roll], axis=1)
    outputs = []
    for stage, name in enumerate(HEADPOSE_OUTPUTS[:3]):
        weight = np.zeros((16, 3, 1, 1), np.float32)
        if stage == 0:
            for a, slot in enumerate(ANGLE_SLOTS):
                weight[slot, a] = 1.0
        v = b.conv(angles, weight, hint=f"stage{stage + 1}")
        b.add("Reshape", [v, b.const(np.array([1, 16], np.int64), "shape", np.int64)], output=name)
        outputs.append(tensor_info(name, [1, 16]))
    face = b.conv(mesh, face_point_weights().astype(np.float32).reshape(6, -1, 1, 1), hint="face")
    points = 2 * len(FACE_POINTS)
    b.add("Reshape", [face, b.const(np.array([1, points], np.int64), "shape", np.int64)], output=HEADPOSE_OUTPUTS[3])
    outputs.append(tensor_info(HEADPOSE_OUTPUTS[3], [1, points]))
    return b.model([tensor_info(HEADPOSE_INPUT, [1, HEADPOSE_SIZE, HEADPOSE_SIZE, 3])], outputs, "headpose")


def reference_headpose(model, image):
    """image: [64, 64, 3] B,G,R in 0..255 -> three [1, 16] stage vectors and the [1, 6] face points."""
    x = tfjs.resize_bilinear((image[:, :, ::-1] / 255.0)[None], MESH_SIZE, MESH_SIZE)
    mesh = tfjs.run(model, {"input_1": x}, MESH_OUTPUT).reshape(468, 3)
    stages = np.zeros((3, 1, 16))
    for slot, value in zip(ANGLE_SLOTS, headpose_angles_from_mesh(mesh)):
        stages[0, 0, slot] = value
    return list(stages) + [(face_point_weights() @ mesh.reshape(-1))[None]]


NETWORKS = {
    "model1": ("blazeface-front.json", build_detector, reference_detector),
    "model2": ("movenet-lightning.json", build_keypoints, reference_keypoints),
    "model3": ("facemesh.json", build_headpose, reference_headpose),
}


def regression_constants():
    """The head-pose library's 333 regression constants that turn the stage vectors into angles.

    Per stage: shift layer W (3x4), b (3); centre layer W (3x4), b (3); bin layer W (9x8),
    b (9). Shift and centre layers are zero, so the head returns 99/3 x (P[a][2] - P[a][0]);
    the bin layer routes the stage-1 angle in degrees to P[a][2] when positive and to
    P[a][0] when negative, each divided by 33. Stages 2 and 3 contribute nothing.
    """
    stages = []
    for stage in range(3):
        bins = np.zeros((9, 8), np.float32)
        if stage == 0:
            for a, slot in enumerate(ANGLE_SLOTS):
                bins[a * 3 + 2, slot - 8] = 1.0 / 33.0
                bins[a * 3 + 0, slot - 8] = -1.0 / 33.0
        stages.append({
            "shift_w": np.zeros((3, 4), np.float32), "shift_b": np.zeros(3, np.float32),
            "centre_w": np.zeros((3, 4), np.float32), "centre_b": np.zeros(3, np.float32),
            "bins_w": bins, "bins_b": np.zeros(9, np.float32),
        })
    return stages
