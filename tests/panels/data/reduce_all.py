#!/usr/bin/python3
"""Reduce Height's lowering of components, computed with numpy from the rule as the user sees it.

    /usr/bin/python3 reduce_all.py reduce QUESTION

QUESTION holds blocks of four lines per component:
    comp NAME W H PERCENT BASEHEIGHT RADIUS
    mask [one byte per cell, or nothing for no mask]
    field [W*H heights, row by row]
    base [W*H heights of the program's smooth base]
Answers ("name value" lines): NAME.keep, NAME.baseHeight and NAME.f<k> for every cell of the lowered
field (rounded to float32 as the field stores it), computed from the program's base; and NAME.b<k>,
the smooth base numpy makes itself (a mask-weighted Gaussian of sigma RADIUS / 2 over ceil(RADIUS)
cells each side, edges repeated), to compare with the program's within float32 rounding.
"""
import math
import sys

import numpy as np


def blur_axis(a, k, axis):
    n = (len(k) - 1) // 2
    pad = [(0, 0), (0, 0)]
    pad[axis] = (n, n)
    p = np.pad(a, pad, mode="edge")
    out = np.zeros_like(a)
    size = a.shape[axis]
    for t, kv in enumerate(k):
        sl = [slice(None), slice(None)]
        sl[axis] = slice(t, t + size)
        out += kv * p[tuple(sl)]
    return out


def detail_base(field, weights, radius):
    if radius <= 0.1:
        return field.copy()
    n = max(math.ceil(radius), 1)
    sigma = radius / 2
    x = np.arange(-n, n + 1, dtype=np.float64)
    k = np.exp(-x * x / (2 * sigma * sigma))
    k /= k.sum()

    def blur(a):
        return blur_axis(blur_axis(a, k, 1), k, 0)

    wh = blur(weights * field)
    w = blur(weights)
    return np.where(w > 1e-4, wh / np.where(w > 1e-4, w, 1), field)


def peak(values, inc):
    v = values[inc]
    v = v[~np.isnan(v)]
    return max(0.0, float(v.max())) if v.size else 0.0


def reduce(field, base, inc, fraction):
    m = peak(field, inc)
    if fraction >= 1 or m <= 0:
        return field.copy(), 1.0
    target = m * min(max(fraction, 0.0), 1.0)
    d = peak(field - base, inc)
    if d > target:
        f = target / max(d, 1e-9)
        return np.maximum((field - base) * f, 0.0), 0.0
    lo, hi = 0.0, 1.0
    for _ in range(30):
        mid = (lo + hi) / 2
        if peak(field - (1 - mid) * base, inc) > target:
            hi = mid
        else:
            lo = mid
    keep = (lo + hi) / 2
    return np.maximum(field - (1 - keep) * base, 0.0), keep


def main():
    lines = [l.split() for l in open(sys.argv[2]).read().splitlines() if l.strip()]
    for i in range(0, len(lines), 4):
        head, mask, field, base = lines[i : i + 4]
        name, w, h = head[1], int(head[2]), int(head[3])
        percent, base_height, radius = float(head[4]), float(head[5]), float(head[6])
        n = w * h
        f = np.array([float(v) for v in field[1:]], dtype=np.float64).reshape(h, w)
        b = np.array([float(v) for v in base[1:]], dtype=np.float64).reshape(h, w)
        bytes_ = np.array([int(v) for v in mask[1:]], dtype=np.int64)
        if bytes_.size == n:
            inc = (bytes_ != 0).reshape(h, w)
            weights = np.where(bytes_ == 0, 0.0, np.where(bytes_ == 1, 1.0, bytes_ / 255.0)).reshape(h, w)
        else:
            inc = np.ones((h, w), dtype=bool)
            weights = np.ones((h, w))
        g, keep = reduce(f, b, inc, percent / 100)
        g = np.nan_to_num(g, nan=0.0).astype(np.float32).astype(np.float64)
        print(f"{name}.keep {keep!r}")
        print(f"{name}.baseHeight {keep * base_height!r}")
        for k, v in enumerate(g.ravel()):
            print(f"{name}.f{k} {float(v)!r}")
        for k, v in enumerate(detail_base(f, weights, radius).ravel()):
            print(f"{name}.b{k} {float(v)!r}")


if __name__ == "__main__":
    main()
