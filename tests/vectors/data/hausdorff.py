#!/usr/bin/python3
"""Hausdorff distances between pairs of polylines, as python3-shapely measures them.

Run: /usr/bin/python3 hausdorff.py PAIRS STEP   (the curve-fitting tests write PAIRS and run this)

PAIRS holds two lines per pair: closed flag, point count, then x y pairs. Each line is densified
to points STEP mm apart first, since shapely 1.8 measures only from the vertices. One distance is
printed per pair, with repr so that it reads back exactly.
"""
import math
import sys

from shapely.geometry import LineString, Point


def read(line):
    f = line.split()
    closed, n = int(f[0]), int(f[1])
    pts = [(float(f[2 + 2 * i]), float(f[3 + 2 * i])) for i in range(n)]
    if closed and len(pts) > 1:
        pts.append(pts[0])
    if len(pts) == 1:
        pts.append(pts[0])
    return pts


def dense(pts, step):
    out = []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        k = max(1, math.ceil(math.hypot(x1 - x0, y1 - y0) / step))
        out += [(x0 + (x1 - x0) * j / k, y0 + (y1 - y0) * j / k) for j in range(k)]
    out.append(pts[-1])
    return out


lines = open(sys.argv[1]).read().splitlines()
step = float(sys.argv[2])
for i in range(0, len(lines) - 1, 2):
    a, b = read(lines[i]), read(lines[i + 1])
    la, lb = LineString(dense(a, step)), LineString(dense(b, step))
    print(repr(la.hausdorff_distance(lb)))
