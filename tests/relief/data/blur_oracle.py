#!/usr/bin/python3
"""The separable Gaussian of the relief filters, computed by scipy.ndimage.convolve1d.

Usage: blur_oracle.py <file>; the file holds "w h radius" on its first line and then the w * h
heights row by row (row 0 first), whitespace-separated. Prints the blurred heights, one a line:
rows first, then columns, each with edges repeated (mode "nearest"), with the kernel
exp(-i^2 / (2 sigma^2)) for i = -n..n, n = max(1, ceil(radius)), sigma = radius / 2, normalised.
"""
import math
import sys

import numpy as np
from scipy.ndimage import convolve1d

tokens = open(sys.argv[1]).read().split()
w, h, radius = int(tokens[0]), int(tokens[1]), float(tokens[2])
grid = np.array([float(t) for t in tokens[3:3 + w * h]], dtype=np.float64).reshape(h, w)
n = max(1, math.ceil(radius))
sigma = radius / 2
k = np.exp(-np.arange(-n, n + 1, dtype=np.float64) ** 2 / (2 * sigma * sigma))
k /= k.sum()
out = convolve1d(convolve1d(grid, k, axis=1, mode="nearest"), k, axis=0, mode="nearest")
for v in out.ravel():
    print(repr(float(v)))
