#!/usr/bin/python3
"""Alpha compositing in numpy, the reference of the see-through stock's pixels.

Usage: seethrough_oracle.py blend QUESTION. Each question line is
  name alpha r g b R G B
(the front surface's colour drawn opaque, and the background behind it, as 8-bit levels); the answer
lines "name.r v", "name.g v", "name.b v" are the 8-bit levels of the surface blended once over the
background at that alpha.
"""
import sys

import numpy as np


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "blend", mode
    for line in open(path):
        f = line.split()
        if not f:
            continue
        name, v = f[0], np.array([float(x) for x in f[1:]])
        alpha, front, back = v[0], v[1:4] / 255.0, v[4:7] / 255.0
        out = np.clip(alpha * front + (1.0 - alpha) * back, 0.0, 1.0)
        for ch, x in zip("rgb", out):
            print(f"{name}.{ch} {np.round(x * 255.0):.0f}")


main()
