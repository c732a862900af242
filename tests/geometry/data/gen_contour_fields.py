#!/usr/bin/python3
"""Makes contour_fields.txt: sampled fields and the pieces of their level outlines as traced by
scikit-image's marching squares (skimage.measure.find_contours, Debian's python3-skimage).

    /usr/bin/python3 gen_contour_fields.py > contour_fields.txt

Each field is padded with one ring of values below the level, so that every outline closes, and
traced at the level. find_contours decides saddle cells one way for the whole picture
(fully_connected 'high' joins the inside corners, 'low' separates them); both traces are made, and
for each saddle cell the pieces are taken from the trace that agrees with the rule of averaging the
four corners (the centre is inside when level <= their mean). Every other cell has the same pieces
in both traces.

Coordinates are those of the padded grid: x is the column index, y the row index, point (i, j)
holding sample (i - 1, j - 1). Pieces run counter-clockwise around inside areas.

Format:
    field <name> <cols> <rows> <level>
    v <value> ...              (one line per sample row, row 0 first; shortest round-trip decimal)
    s <x0> <y0> <x1> <y1>      (one outline piece, from its start to its end)
"""
import math
import random

import numpy as np
from skimage.measure import find_contours


def pieces(padded, level, rule):
    out = []
    for c in find_contours(padded, level, fully_connected=rule):
        for (r0, c0), (r1, c1) in zip(c[:-1], c[1:]):
            out.append((float(c0), float(r0), float(c1), float(r1)))
    return out


def cell_of(p):
    return (math.floor((p[0] + p[2]) / 2), math.floor((p[1] + p[3]) / 2))


def expected_pieces(field, level):
    rows, cols = field.shape
    padded = np.full((rows + 2, cols + 2), level - 1.0)
    padded[1:-1, 1:-1] = field
    by_rule = {}
    for rule in ("high", "low"):
        cells = {}
        for p in pieces(padded, level, rule):
            cells.setdefault(cell_of(p), []).append(p)
        by_rule[rule] = cells
    out = []
    for cell in sorted(set(by_rule["high"]) | set(by_rule["low"])):
        i, j = cell
        s0, s1 = padded[j, i], padded[j, i + 1]
        s2, s3 = padded[j + 1, i + 1], padded[j + 1, i]
        inside = [s >= level for s in (s0, s1, s2, s3)]
        saddle = inside in ([True, False, True, False], [False, True, False, True])
        rule = "high"
        if saddle and not (level <= (s0 + s1 + s2 + s3) / 4):
            rule = "low"
        out.extend(by_rule[rule].get(cell, []))
    return out


def main():
    rng = random.Random(4)
    fields = []

    def disc(cols, rows, cx, cy, r):
        f = np.empty((rows, cols))
        for j in range(rows):
            for i in range(cols):
                f[j, i] = r - math.hypot(i - cx, j - cy)
        return f

    fields.append(("disc", disc(40, 30, 18.3, 14.6, 11.2), 0.0))
    fields.append(("disc touching the border", disc(20, 24, 2.4, 11.7, 7.5), 0.0))
    # Smooth random fields: sums of Gaussian bumps, with saddles between neighbouring bumps.
    for name, cols, rows, bumps in (("bumps", 36, 28, 9), ("many bumps", 30, 30, 25)):
        f = np.zeros((rows, cols))
        for _ in range(bumps):
            bx, by = rng.uniform(-3, cols + 3), rng.uniform(-3, rows + 3)
            h, w = rng.uniform(-1, 1.5), rng.uniform(1.5, 5)
            for j in range(rows):
                for i in range(cols):
                    f[j, i] += h * math.exp(-((i - bx) ** 2 + (j - by) ** 2) / (2 * w * w))
        fields.append((name, f, 0.3))
    # White noise: saddles everywhere.
    fields.append(("noise", np.array([[rng.random() for _ in range(17)] for _ in range(13)]), 0.5))

    out = []
    for name, f, level in fields:
        f = np.round(f, 5)  # short decimals keep the file small; the trace uses the rounded values
        rows, cols = f.shape
        out.append("field %s %d %d %r" % (name.replace(" ", "_"), cols, rows, level))
        for j in range(rows):
            out.append("v " + " ".join(repr(float(v)) for v in f[j]))
        for p in expected_pieces(f, level):
            out.append("s %r %r %r %r" % p)
    print("\n".join(out))


if __name__ == "__main__":
    main()
