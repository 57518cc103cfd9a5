#!/usr/bin/python3
"""Checks the built networks: file format and key, and each network against an independent
numpy run of its source model on real photos (the converted network runs in OpenCV DNN)."""

import math
import os
import shutil
import sys
import tempfile
import unittest

import cv2
import numpy as np
import onnx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_models  # noqa: E402
import networks  # noqa: E402
import tfjs  # noqa: E402

MODEL_DIR = os.environ.get("LUMO_MODEL_DIR", "")
CACHE_DIR = os.environ.get("LUMO_MODEL_CACHE_DIR") or make_models.default_cache_dir()
KEY = make_models.model_key(os.environ.get("LUMO_MODEL_PASSPHRASE") or make_models.DEFAULT_PASSPHRASE)
PHOTOS = {
    "astronaut": "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",
    "messi": "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
}
# Converted and reference runs differ only by float32 rounding: box values reach a few
# hundred pixels, heatmaps and probabilities lie in [0, 1], angles in degrees.
TOLERANCE = {"model1": (2e-3, 1e-5), "model2": (1e-4, 0.0), "model3": (5e-3, 0.0)}  # atol, rtol


def frame_of(name):
    """The photo as the capture thread would deliver it: cropped to 4:3, 640 x 480, B,G,R."""
    img = cv2.imread(PHOTOS[name], cv2.IMREAD_COLOR)
    h, w = img.shape[:2]
    if w * 3 > h * 4:
        cw = h * 4 // 3
        img = img[:, (w - cw) // 2:(w - cw) // 2 + cw]
    else:
        img = img[:w * 3 // 4]
    return cv2.resize(img, (640, 480), interpolation=cv2.INTER_AREA)


def detector_input(frame):
    rows, cols = frame.shape[:2]
    scale = np.float32(min(160 / rows, 224 / cols))
    nw, nh = int(scale * cols), int(scale * rows)
    resized = cv2.resize(frame, (nw, nh), interpolation=cv2.INTER_LINEAR)
    left, top = (224 - nw) // 2, (160 - nh) // 2
    padded = cv2.copyMakeBorder(resized, top, 160 - top - nh, left, 224 - left - nw, cv2.BORDER_CONSTANT,
                                value=(128, 0, 0))
    return padded.astype(np.float32) / 255.0


def keypoint_input(frame):
    scale = 105 / frame.shape[0]
    resized = cv2.resize(frame, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC)
    padded = cv2.copyMakeBorder(resized, 0, 112 - resized.shape[0], 0, 144 - resized.shape[1],
                                cv2.BORDER_CONSTANT, value=(128, 128, 128))
    return padded[:, :, ::-1].astype(np.float32)


def headpose_input(frame, box):
    x, y, w, h = box
    crop = frame[max(y, 0):y + h - 1, max(x, 0):x + w - 1]
    small = cv2.resize(crop, (64, 64), interpolation=cv2.INTER_LINEAR)
    return cv2.normalize(small, None, 0, 255, cv2.NORM_MINMAX).astype(np.float32)


def load_net(key):
    with open(os.path.join(MODEL_DIR, key + ".xmlen"), "rb") as f:
        description = make_models.crypt_model_file(f.read(), KEY, decrypt=True)
    with open(os.path.join(MODEL_DIR, key + ".binen"), "rb") as f:
        weights = make_models.crypt_model_file(f.read(), KEY, decrypt=True)
    merged = description + weights
    net = cv2.dnn.readNetFromONNX(np.frombuffer(merged, np.uint8))
    return net, merged


def run_net(net, image):
    net.setInput(image[None].astype(np.float32))
    names = sorted(net.getUnconnectedOutLayersNames())
    return names, [np.array(o) for o in net.forward(names)]


def best_head_box(outputs, frame):
    """The strongest head box in frame pixels (inverse letterbox of the detector input)."""
    rows, cols = frame.shape[:2]
    s = max(rows / 160, cols / 224)
    dx, dy = (224 - int(cols / s)) // 2, (160 - int(rows / s)) // 2
    flat = np.concatenate([o.reshape(12, -1) for o in outputs], axis=1)
    best = flat[:, np.argmax(flat[10] * flat[11])]
    cx, cy, w, h = best[6:10]
    return [int((cx - w / 2 - dx) * s), int((cy - h / 2 - dy) * s), int(w * s), int(h * s)], best


class ModelFiles(unittest.TestCase):
    def test_block_cipher_matches_aes256_known_answer(self):
        # AES-256 test vector of FIPS-197, appendix C.3, then a 5-byte tail stored as is.
        key = bytes(range(32))
        plain = bytes.fromhex("00112233445566778899aabbccddeeff") + b"tail!"
        sealed = make_models.crypt_model_file(plain, key)
        self.assertEqual(sealed[:16].hex(), "8ea2b7ca516745bfeafc49904b496089")
        self.assertEqual(sealed[16:], b"tail!")

    def test_every_length_round_trips_unchanged_in_size(self):
        data = bytes(np.random.default_rng(3).integers(0, 256, 70, dtype=np.uint8))
        for n in (0, 1, 15, 16, 17, 32, 70):
            sealed = make_models.crypt_model_file(data[:n], KEY)
            self.assertEqual(len(sealed), n)
            self.assertEqual(sealed[n - n % 16:], data[n - n % 16:n])
            self.assertEqual(make_models.crypt_model_file(sealed, KEY, decrypt=True), data[:n])

    def test_key_is_passphrase_padded_with_zero_bytes(self):
        self.assertEqual(make_models.model_key("QUILTBRAVEMX"), b"QUILTBRAVEMX" + bytes(20))
        for bad in ("", "x" * 33):
            with self.assertRaises(ValueError):
                make_models.model_key(bad)

    def test_pairs_decrypt_to_description_and_weights_that_load(self):
        contract = {
            "model1": ("input/input_data:0", [1, 160, 224, 3], list(networks.DETECTOR_OUTPUTS)),
            "model2": ("input_1:0", [1, 112, 144, 3], [networks.KEYPOINT_OUTPUT]),
            "model3": ("headPose_Input", [1, 64, 64, 3], list(networks.HEADPOSE_OUTPUTS)),
        }
        for key, (input_name, input_shape, outputs) in contract.items():
            with self.subTest(key):
                with open(os.path.join(MODEL_DIR, key + ".xmlen"), "rb") as f:
                    description = onnx.load_from_string(make_models.crypt_model_file(f.read(), KEY, decrypt=True))
                self.assertEqual(len(description.graph.initializer), 0)
                net, merged = load_net(key)
                model = onnx.load_from_string(merged)
                self.assertGreater(len(model.graph.initializer), 0)
                self.assertEqual(model.opset_import[0].version, 11)
                self.assertTrue(all(t.data_type == onnx.TensorProto.FLOAT or t.data_type == onnx.TensorProto.INT64
                                    for t in model.graph.initializer))
                self.assertEqual(model.graph.input[0].name, input_name)
                dims = [d.dim_value for d in model.graph.input[0].type.tensor_type.shape.dim]
                self.assertEqual(dims, input_shape)
                self.assertEqual(sorted(net.getUnconnectedOutLayersNames()), outputs)

    def test_cache_key_covers_every_converter_source(self):
        # A converter file left out of the key would let other build directories and CI reuse
        # networks converted by an older converter.
        sources = {n for n in os.listdir(make_models.HERE) if n.endswith(".py") and not n.startswith("test_")}
        self.assertLessEqual(sources, set(make_models.CONVERTER_FILES))
        with tempfile.TemporaryDirectory() as tmp:
            for name in make_models.CONVERTER_FILES:
                shutil.copy(os.path.join(make_models.HERE, name), tmp)
            original, keys = make_models.HERE, set()
            try:
                make_models.HERE = tmp
                keys.add(make_models.converter_hash())
                for name in make_models.CONVERTER_FILES:
                    with open(os.path.join(tmp, name), "ab") as f:
                        f.write(b"\n")
                    keys.add(make_models.converter_hash())
            finally:
                make_models.HERE = original
            self.assertEqual(len(keys), len(make_models.CONVERTER_FILES) + 1)

    def test_wrong_key_does_not_give_a_network(self):
        with open(os.path.join(MODEL_DIR, "model3.xmlen"), "rb") as f:
            garbage = make_models.crypt_model_file(f.read(), make_models.model_key("WRONGKEY"), decrypt=True)
        with self.assertRaises(Exception):
            cv2.dnn.readNetFromONNX(np.frombuffer(garbage, np.uint8))


class AgainstSourceModels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cv2.setNumThreads(1)
        folder = make_models.source_models(CACHE_DIR)
        cls.sources = {key: tfjs.GraphModel(os.path.join(folder, src))
                       for key, (src, _, _) in networks.NETWORKS.items()}
        cls.nets = {key: load_net(key)[0] for key in networks.NETWORKS}
        cls.frames = {name: frame_of(name) for name in PHOTOS}

    def compare(self, key, image):
        _, outputs = run_net(self.nets[key], image)
        reference = networks.NETWORKS[key][2](self.sources[key], image.astype(np.float64))
        if key == "model2":
            reference = [reference]
        atol, rtol = TOLERANCE[key]
        self.assertEqual(len(outputs), len(reference))
        for got, want in zip(outputs, reference):
            self.assertEqual(got.shape, want.shape)
            np.testing.assert_allclose(got, want, atol=atol, rtol=rtol)
        return outputs

    def test_networks_match_their_source_on_real_photos(self):
        for name, frame in self.frames.items():
            with self.subTest(name):
                boxes = self.compare("model1", detector_input(frame))
                self.compare("model2", keypoint_input(frame))
                head, _ = best_head_box(boxes, frame)
                side = max(head[2], head[3]) + 1
                square = [head[0] + (head[2] - side) // 2, head[1] + (head[3] - side) // 2, side, side]
                self.compare("model3", headpose_input(frame, square))

    def test_astronaut_head_keypoints_and_mirrored_yaw(self):
        frame = self.frames["astronaut"]
        _, boxes = run_net(self.nets["model1"], detector_input(frame))
        head, best = best_head_box(boxes, frame)
        self.assertGreater(best[10] * best[11], 0.9)
        # The face in this photo spans about x 230..360, y 80..230 at 640 x 480.
        self.assertTrue(head[0] < 240 and head[0] + head[2] > 350 and head[1] < 90 and head[1] + head[3] > 220, head)
        self.assertGreater(best[2], best[8] * 2)  # head-shoulder box is wider than the head
        _, (heat,) = run_net(self.nets["model2"], keypoint_input(frame))
        peaks = [np.unravel_index(np.argmax(heat[0, :, :, c]), heat.shape[1:3]) for c in range(8)]
        (nose, neck, lsh, rsh, leye, reye, lear, rear) = peaks
        self.assertLess(leye[1], reye[1])  # image-left eye left of image-right eye
        self.assertLess(lsh[1], neck[1])
        self.assertLess(neck[1], rsh[1])
        self.assertLess(nose[0], neck[0])  # rows grow downwards
        self.assertLess(max(leye[0], reye[0]), min(lsh[0], rsh[0]))
        yaws = []
        for img in (frame, cv2.flip(frame, 1)):
            _, boxes = run_net(self.nets["model3"], headpose_input(img, best_head_box(run_net(self.nets["model1"], detector_input(img))[1], img)[0]))
            yaws.append(boxes[0][0, networks.ANGLE_SLOTS[0]])
        self.assertLess(abs(yaws[0] + yaws[1]), 3.0, yaws)

    def test_regression_constants_turn_stage_vectors_into_the_angles(self):
        stages = [np.zeros(16, np.float32) for _ in range(3)]
        stages[0][list(networks.ANGLE_SLOTS)] = [12.5, -30.0, 4.0]
        tables = networks.regression_constants()
        self.assertEqual(sum(v.size for t in tables for v in t.values()), 333)
        scale, angles = 1.0, []
        per_stage = []
        for f, t in zip(stages, tables):
            delta = np.tanh(t["shift_w"] @ f[0:4] + t["shift_b"])
            eta = np.tanh(t["centre_w"] @ f[4:8] + t["centre_b"])
            p = np.maximum(t["bins_w"] @ f[8:16] + t["bins_b"], 0).reshape(3, 3)
            per_stage.append((delta, eta, p))
        for a in range(3):
            total, scale = 0.0, 1.0
            for delta, eta, p in per_stage:
                scale *= 3 * (1 + delta[a])
                total += sum((i - 1 + eta[a]) * p[a, i] for i in range(3)) / scale
            angles.append(total * 99)
        np.testing.assert_allclose(angles, [12.5, -30.0, 4.0], atol=1e-4)


class InputScalingFold(unittest.TestCase):
    """The 1x1 convolution that rescales the input goes into the next convolution only where the
    padding between them can carry it."""

    @staticmethod
    def graph(conv_pads, pad_between):
        from onnx_export import Builder, tensor_info

        rng = np.random.default_rng(7)
        b = Builder()
        swap = np.zeros((3, 3, 1, 1), np.float32)
        for o in range(3):
            swap[o, 2 - o] = 2.0
        x = b.conv("in", swap, [-1.0] * 3, hint="to_rgb")
        if pad_between:
            x = b.add("Pad", [x, b.const(np.array([0, 0, 0, 0, 0, 0, 1, 1], np.int64), "pads", np.int64)],
                      mode="constant")
        side = 9 if pad_between else 8
        out = (side + 2 * conv_pads - 3) // 2 + 1
        b.conv(x, rng.normal(size=(4, 3, 3, 3)), rng.normal(size=4), strides=(2, 2), pads=[conv_pads] * 4,
               output="out")
        return b.model([tensor_info("in", [1, 3, 8, 8])], [tensor_info("out", [1, 4, out, out])], "fold")

    def test_folds_only_across_padding_it_can_fill(self):
        from onnx_export import fold_input_scaling

        image = np.random.default_rng(3).uniform(0.0, 1.0, (1, 3, 8, 8)).astype(np.float32)
        for name, conv_pads, pad_between, folds in (("explicit pad", 0, True, True),
                                                    ("no padding", 0, False, True),
                                                    ("padding inside the convolution", 1, False, False)):
            with self.subTest(name):
                model = self.graph(conv_pads, pad_between)
                runs = []
                for m in (model, fold_input_scaling(self.graph(conv_pads, pad_between))):
                    net = cv2.dnn.readNetFromONNX(np.frombuffer(m.SerializeToString(), np.uint8))
                    net.setInput(image)
                    runs.append((len(m.graph.node), net.forward()))
                self.assertEqual(runs[1][0], runs[0][0] - (1 if folds else 0))
                np.testing.assert_allclose(runs[1][1], runs[0][1], atol=1e-5)


if __name__ == "__main__":
    if not MODEL_DIR:
        sys.exit("LUMO_MODEL_DIR is not set")
    unittest.main(verbosity=2)
