#!/usr/bin/python3
"""Reference for the cut-sweep pass: rays cast in numpy against the stock as truly cut.

Usage: sweep_oracle.py raycast QUESTION; the answers are "name value" lines.
  QUESTION: "box x0 y0 z0 x1 y1 z1" (the stock), any number of "cut x0 y0 z0 x1 y1 z1" (boxes of
  material removed: a slot's neck and its undercut), then "ray name ox oy oz dx dy dz".
  Answers "name.t": the distance along the unit ray to the first point of material left (-1 none).
"""
import sys

import numpy as np


def main():
    stock = None
    cuts = []
    rays = []
    with open(sys.argv[2]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "box":
                stock = np.array([float(v) for v in w[1:7]])
            elif w[0] == "cut":
                cuts.append(np.array([float(v) for v in w[1:7]]))
            elif w[0] == "ray":
                rays.append((w[1], np.array([float(v) for v in w[2:5]]), np.array([float(v) for v in w[5:8]])))
    t = np.arange(0.0, 400.0, 0.002)
    for name, o, d in rays:
        d = d / np.linalg.norm(d)
        p = o[None, :] + t[:, None] * d[None, :]

        def inside(b):
            return np.all((p >= b[:3]) & (p <= b[3:]), axis=1)

        solid = inside(stock)
        for c in cuts:
            solid &= ~inside(c)
        hit = np.flatnonzero(solid)
        print(f"{name}.t {t[hit[0]] if hit.size else -1:.6f}")


if __name__ == "__main__" and sys.argv[1] == "raycast":
    main()
