#!/usr/bin/python3
"""The stock lighting of the 3D view, evaluated in numpy as the reference of the lit-box pictures.

Usage: stock_lighting.py colours QUESTION. Each question line is
  name nx ny nz px py pz ex ey ez r g b lx ly lz
(face normal, fragment position, eye, base colour 0..1, light direction); the answer lines are
"name.r v", "name.g v", "name.b v" with v the 8-bit level the colour is written as.
"""
import sys

import numpy as np


def unit(v):
    return v / np.linalg.norm(v)


def stock_light(base, n, p, eye, light):
    slope = np.linalg.norm(n[:2]) / max(abs(n[2]), 1e-6)
    wall = np.clip((slope - 1.5) / 2.0, 0.0, 1.0)
    l = unit(light)
    diff = max(np.dot(n, l), 0.0)
    diff2 = 0.35 * max(np.dot(n, unit(np.array([-0.4, -0.3, 0.6]))), 0.0)
    h = unit(l + unit(eye - p))
    specular = 0.18 * max(np.dot(n, h), 0.0) ** 32 * (1.0 - wall)
    return base * (0.30 + 0.62 * diff + diff2) + specular


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "colours", mode
    for line in open(path):
        f = line.split()
        if not f:
            continue
        name, v = f[0], np.array([float(x) for x in f[1:]])
        n, p, eye, base, light = unit(v[0:3]), v[3:6], v[6:9], v[9:12], v[12:15]
        c = np.clip(stock_light(base, n, p, eye, light), 0.0, 1.0)
        for ch, x in zip("rgb", c):
            print(f"{name}.{ch} {np.round(x * 255.0):.0f}")


main()
