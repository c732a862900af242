#!/usr/bin/python3
"""Crossing points of polylines, as python3-shapely finds them.

Run: /usr/bin/python3 crossings.py CASES   (the crossing tests write CASES and run this)

CASES holds cases separated by a line "case"; in each, the first polyline line is the path and the
others are the paths that cross it (lines of: closed flag, point count, x y pairs). For each case
one line is printed: the number of crossing points, then their x y pairs, with repr.
"""
import sys

from shapely.geometry import LineString


def read(line):
    f = line.split()
    closed, n = int(f[0]), int(f[1])
    pts = [(float(f[2 + 2 * i]), float(f[3 + 2 * i])) for i in range(n)]
    if closed:
        pts.append(pts[0])
    return LineString(pts)


def points(g):
    if g.is_empty:
        return []
    if g.geom_type == "Point":
        return [(g.x, g.y)]
    out = []
    for part in g.geoms:
        out += points(part)
    return out


cases = [c.strip().splitlines() for c in open(sys.argv[1]).read().split("case\n") if c.strip()]
for lines in cases:
    path = read(lines[0])
    found = []
    for other in lines[1:]:
        found += points(path.intersection(read(other)))
    print(len(found), " ".join("%r %r" % p for p in found))
