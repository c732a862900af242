#!/usr/bin/python3
"""Reference answers for the calculation tests, from first principles.

    /usr/bin/python3 calc_oracle.py MODE QUESTION.json

hash:   the stamp hashes in Python's unbounded integers, masked to their word sizes.
inside: the remaining-stock test with heights from scipy.ndimage.map_coordinates (order 1).
drape:  a toolpath of straight moves draped over a grid sampled the same way.
Answers are "name value" lines.
"""
import json
import math
import sys

import numpy as np
from scipy import ndimage

M32 = (1 << 32) - 1
M64 = (1 << 64) - 1


def mix_hash(h, v):
    h = (h + v) & M32
    h = (h + (h << 10)) & M32
    return h ^ (h >> 6)


def finish_hash(h):
    h = (h + (h << 3)) & M32
    h ^= h >> 11
    return (h + (h << 15)) & M32


def wy_mix(a, b):
    p = a * b
    return ((p >> 64) ^ p) & M64


def wy_hash(u):
    return wy_mix(wy_mix(0xa0761d6478bd642f, (u ^ 0xe7037ed1a0b428db) & M64), 0xeb44accab455d16d) & M32


def hashes(q):
    for name, op, a, b in q["items"]:
        if op == "int":  # a signed 32-bit integer, sign-extended
            yield name, wy_hash(a & M64)
        elif op == "bits":  # a 64-bit pattern given as two 32-bit halves
            yield name, wy_hash(((a & M32) << 32) | (b & M32))
        elif op == "mix":
            yield name, mix_hash(a & M32, b & M32)
        elif op == "finish":
            yield name, finish_hash(a & M32)


def grid_of(g):
    return np.asarray(g["data"], dtype=np.float32).astype(np.float64).reshape(g["h"], g["w"])


def heights(g, arr, xs, ys):
    fx = (np.asarray(xs, dtype=np.float64) - g["ox"]) / g["cell"] - 0.5
    fy = (np.asarray(ys, dtype=np.float64) - g["oy"]) / g["cell"] - 0.5
    return ndimage.map_coordinates(arr, [fy, fx], order=1, mode="nearest", output=np.float64)


def inside(q):
    g = q["grid"]
    arr = grid_of(g)
    pts = q["points"]
    hs = heights(g, arr, [p[0] for p in pts], [p[1] for p in pts])
    b = q["bounds"]
    for i, (x, y, z) in enumerate(pts):
        if not (b[0] <= x <= b[2] and b[1] <= y <= b[3]):
            yield "p%d" % i, 0
            continue
        h = hs[i]
        top = q["cap"] if math.isnan(h) else min(h, q["cap"])
        yield "p%d" % i, 1 if z < top else 0


def drape(q):
    g = q["grid"]
    arr = grid_of(g)
    off = q["offset"]
    h = lambda x, y: float(heights(g, arr, [x], [y])[0])
    step = max(2 * g["cell"], 0.25)
    S = list(q["home"])
    W = list(S)
    out = []
    for kind, x, y, z, rate in q["moves"]:
        if kind == 2:  # plunge
            p = [2, x, y, z + h(x, y) - off]
            out.append(p)
            S, W = [x, y, z], p[1:]
        elif kind == 0:  # rapid
            out.append([0, x, y, z])
            S, W = [x, y, z], [x, y, z]
        else:
            if q["laser"] and (not out or out[-1][0] == 0):
                d = [S[0], S[1], S[2] + h(S[0], S[1]) - off]
                if math.dist(d, W) > 1e-9:
                    out.append([0] + d)
                    W = d
            k = max(1, math.ceil(math.hypot(x - S[0], y - S[1]) / step))
            for j in range(1, k + 1):
                t = j / k
                px = x if j == k else S[0] + t * (x - S[0])
                py = y if j == k else S[1] + t * (y - S[1])
                out.append([1, px, py, h(px, py) - off + S[2] + (z - S[2]) * t])
            S, W = [x, y, z], out[-1][1:]
    yield "count", len(out)
    for i, m in enumerate(out):
        for key, v in zip("kxyz", m):
            yield "m%d%s" % (i, key), v


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        q = json.load(f)
    for name, value in {"hash": hashes, "inside": inside, "drape": drape}[mode](q):
        print(name, repr(float(value)))


main()
