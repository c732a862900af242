#!/usr/bin/python3
"""Checks finished nests with python3-shapely: every placed part lies inside the container shrunk
by the border gap, and keeps the part spacing from every other part on its sheet, both within a
slack (one raster cell, or 0 for an exact check); and no two parts on a sheet overlap at all,
whatever the slack.

Run: /usr/bin/python3 nest_check.py NESTS   (the nesting tests write NESTS and run this)

NESTS: a line "nest GAP SPACING SLACK", a line "container" followed by ring lines, then for each
placed part a line "part SHEET" followed by its ring lines (ring line: closed flag, point count,
x y pairs; rings of a part are combined by the even-odd rule). One line is printed per nest:
"ok", or what is wrong.
"""
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union


def outline_points(shape):
    """The outer corners of a polygon or of every polygon of a multipolygon."""
    geoms = getattr(shape, "geoms", [shape])
    return [q for g in geoms for q in g.exterior.coords]


def ring(line):
    f = line.split()
    n = int(f[1])
    return [(float(f[2 + 2 * i]), float(f[3 + 2 * i])) for i in range(n)]


def region(rings):
    shape = Polygon()
    for r in rings:
        if len(r) >= 3:
            shape = shape.symmetric_difference(Polygon(r).buffer(0))
    return shape


def check(nest):
    head = nest[0].split()
    gap, spacing, slack = float(head[1]), float(head[2]), float(head[3])
    parts, cur, container = [], None, []
    for line in nest[1:]:
        if line.startswith("container"):
            cur = container
        elif line.startswith("part"):
            parts.append((int(line.split()[1]), []))
            cur = parts[-1][1]
        else:
            cur.append(ring(line))
    box = region(container)
    inner = box.buffer(-(gap - slack)) if gap > slack else box.buffer(slack - gap)
    shapes = [(sheet, region(rings)) for sheet, rings in parts]
    problems = []
    for i, (sheet, s) in enumerate(shapes):
        if not inner.buffer(1e-6).contains(s):
            far = max([inner.exterior.distance(Point(q)) for q in outline_points(s) if not inner.contains(Point(q))] or [0])
            problems.append("part %d outside by %r (%r mm)" % (i, s.difference(inner).area, far))
        for j in range(i):
            if shapes[j][0] == sheet:
                d = s.distance(shapes[j][1])
                if d < spacing - slack - 1e-6:
                    problems.append("parts %d and %d %r apart" % (j, i, d))
                overlap = s.intersection(shapes[j][1]).area
                if overlap > 1e-9:
                    problems.append("parts %d and %d overlap by %r" % (j, i, overlap))
    return "; ".join(problems) or "ok"


nests, cur = [], None
for line in open(sys.argv[1]).read().splitlines():
    if line.startswith("nest"):
        nests.append([line])
    elif line:
        nests[-1].append(line)
for nest in nests:
    print(check(nest))
