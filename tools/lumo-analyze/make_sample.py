#!/usr/bin/python3
"""Writes a 640 x 480 upper-body frame from a square portrait: its top 4:3 part, scaled up."""

import sys

import numpy as np
import skimage.io
import skimage.transform

source, target = sys.argv[1], sys.argv[2]
image = skimage.io.imread(source)[:, :, :3]
height = image.shape[1] * 3 // 4
frame = skimage.transform.resize(image[:height], (480, 640), order=1, anti_aliasing=False)
skimage.io.imsave(target, (frame * 255 + 0.5).astype(np.uint8), check_contrast=False)
