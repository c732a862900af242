#!/usr/bin/python3
"""Reference placement of an imported model, from rotation matrices.

    /usr/bin/python3 orient_oracle.py places QUESTION.json

The question holds the mesh's vertices and a list "cases", each with the up-axis code, the quarter
turns, the asked width and the slice fraction: a whole table answered in one run. The up-axis codes
are rotations about X (codes 1 to 3) or Y (codes 4 and 5); the turns rotate about Z by 90 degrees
counter-clockwise each, taken modulo 4 (so -1 is three turns). Answers are "name value" lines, each
name prefixed with its case's index and a dot ("3.ex"): the oriented extent, the scale, the scaled
height and slice depth.
"""
import json
import sys

import numpy as np


def rot_x(deg):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def rot_y(deg):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rot_z(deg):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


UP = {0: np.eye(3), 1: rot_x(180), 2: rot_x(-90), 3: rot_x(90), 4: rot_y(90), 5: rot_y(-90)}


def place(v, q, prefix):
    m = rot_z(90 * (q["turns"] % 4)) @ UP[q["up"]]
    p = v @ m.T
    lo, hi = p.min(axis=0), p.max(axis=0)
    ext = hi - lo
    scale = q["width"] / max(ext[0], 1e-9)
    sl = min(max(q["slice"], 0.0), 1.0)
    print(prefix + "ex", repr(float(ext[0])))
    print(prefix + "ey", repr(float(ext[1])))
    print(prefix + "ez", repr(float(ext[2])))
    print(prefix + "scale", repr(float(scale)))
    print(prefix + "height", repr(float(ext[2] * scale)))
    print(prefix + "sliceDepth", repr(float(sl * ext[2] * scale)))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "places"
    with open(path) as f:
        q = json.load(f)
    v = np.array(q["vertices"], dtype=float)
    for i, c in enumerate(q["cases"]):
        place(v, c, str(i) + ".")


main()
