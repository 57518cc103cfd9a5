#!/usr/bin/python3
"""Writes a 640 x 480 upper-body frame from a portrait: the 4:3 region WIDTH pixels wide whose
top-left corner is LEFT, TOP, scaled to 640 x 480.

usage: make_sample.py SOURCE TARGET LEFT TOP WIDTH"""

import sys

import numpy as np
import skimage.io
import skimage.transform

source, target = sys.argv[1], sys.argv[2]
left, top, width = (int(v) for v in sys.argv[3:6])
image = skimage.io.imread(source)[:, :, :3]
region = image[top:top + width * 3 // 4, left:left + width]
frame = skimage.transform.resize(region, (480, 640), order=1, anti_aliasing=False)
skimage.io.imsave(target, (frame * 255 + 0.5).astype(np.uint8), check_contrast=False)
