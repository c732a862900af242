#!/usr/bin/python3
"""Writes boolean property cases to the file named by the first argument (the boolean tests run it at
test time): random rings with random holes, each against another random shape, against copies of
itself moved by one and two grid units in x and y (both signs) and against rotated copies, with
the areas of the union, intersection, difference (a minus b) and exclusive or as shapely (Debian's
python3-shapely) computes them, then the summed perimeter of both operands.

Run: /usr/bin/python3 gen_boolean_property.py OUT

Same layout as boolean_pairs.txt; outer rings counter-clockwise, holes clockwise, every coordinate
a multiple of 0.0001 (the boolean grid).
"""
import math
import random
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union

rng = random.Random(17)
UNIT = 0.0001


def snap(v):
    return round(v * 10000) / 10000


def star(cx, cy, radius, n, inner=0.35):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    pts = []
    for a in angles:
        r = radius * rng.uniform(inner, 1.0)
        pts.append((snap(cx + r * math.cos(a)), snap(cy + r * math.sin(a))))
    return pts


def ccw(ring):
    s = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))
    return ring if s > 0 else ring[::-1]


def cw(ring):
    return ccw(ring)[::-1]


def valid_star(cx, cy, radius, n):
    while True:
        s = star(cx, cy, radius, n)
        p = Polygon(s)
        if p.is_valid and p.area > 0:
            return s


def random_shape():
    """(outer, [holes]) with up to three holes inside the outer ring and apart from each other."""
    n = rng.randint(3, 30)
    radius = rng.uniform(1, 12)
    outer = valid_star(rng.uniform(-5, 5), rng.uniform(-5, 5), radius, n)
    holes = []
    poly = Polygon(outer)
    for _ in range(rng.choice([0, 0, 1, 2, 3])):
        c = poly.representative_point()
        for _ in range(20):
            h = valid_star(c.x + rng.uniform(-1, 1) * radius * 0.3, c.y + rng.uniform(-1, 1) * radius * 0.3,
                           radius * rng.uniform(0.05, 0.3), rng.randint(3, 12))
            hp = Polygon(h)
            if poly.contains(hp) and all(not Polygon(o).intersects(hp) for o in holes):
                holes.append(h)
                break
    return (outer, holes)


def moved(group, dx, dy):
    outer, holes = group
    f = lambda r: [(snap(x + dx), snap(y + dy)) for x, y in r]
    return (f(outer), [f(h) for h in holes])


def rotated(group, angle, cx, cy):
    c, s = math.cos(angle), math.sin(angle)
    f = lambda r: [(snap(cx + (x - cx) * c - (y - cy) * s), snap(cy + (x - cx) * s + (y - cy) * c)) for x, y in r]
    outer, holes = group
    return (f(outer), [f(h) for h in holes])


def shape(groups):
    polys = [Polygon(o, h) for o, h in groups]
    return unary_union(polys) if polys else Polygon()


def valid(groups):
    return all(Polygon(o, h).is_valid for o, h in groups)


def flat(groups):
    out = []
    for outer, holes in groups:
        out.append(ccw(outer))
        out.extend(cw(h) for h in holes)
    return out


cases = []


def add(name, a, b):
    if valid(a) and valid(b):
        cases.append((name, a, b))


# The cases first found failing: a triangle and a 21-gon against copies moved one unit in x.
tri = ([(0, 1.7), (5.3, 1.2), (1.7, 2.2)], [])
add("triangle_moved_x", [tri], [moved(tri, UNIT, 0)])
gon21 = ([(snap(3.66 * math.cos(2 * math.pi * k / 21 + 0.3)), snap(3.66 * math.sin(2 * math.pi * k / 21 + 0.3)))
          for k in range(21)], [])
add("gon21_moved_x", [gon21], [moved(gon21, UNIT, 0)])
# Holes that meet at one corner (3, 3), and a hole touching the outer boundary: rings of the
# results pass those points once.
sq = [(0, 0), (10, 0), (10, 10), (0, 10)]
add("holes_meet_at_corner", [(sq, [])], [([(2, 2), (3, 2), (3, 3), (2, 3)], []), ([(3, 3), (4, 3), (4, 4), (3, 4)], [])])
add("hole_touches_outer", [(sq, [])], [([(5, 0), (6, 2), (4, 2)], [])])
add("hole_touches_hole", [(sq, [[(2, 2), (2, 5), (5, 5), (5, 2)]])], [([(5, 5), (7, 5), (7, 7), (5, 7)], [])])

shifts = [(s * k * UNIT, 0) for k in (1, 2) for s in (1, -1)] + [(0, s * k * UNIT) for k in (1, 2) for s in (1, -1)]
for k in range(140):
    g = random_shape()
    for dx, dy in shifts:
        add("shape%d_moved_%g_%g" % (k, dx / UNIT, dy / UNIT), [g], [moved(g, dx, dy)])
    # Rotated copies: by a hair (nearly coincident edges) and by a random angle.
    for angle in (rng.choice([-1, 1]) * rng.uniform(1e-6, 1e-4), rng.uniform(0, 2 * math.pi)):
        add("shape%d_rotated_%g" % (k, angle), [g], [rotated(g, angle, rng.uniform(-5, 5), rng.uniform(-5, 5))])
    # Against another random shape.
    add("shape%d_other" % k, [g], [random_shape()])

with open(sys.argv[1], "w") as out:
    for name, a, b in cases:
        sa, sb = shape(a), shape(b)
        print("name", name, file=out)
        print("a", file=out)
        for r in flat(a):
            print("ring", " ".join("%r %r" % (float(x), float(y)) for x, y in r), file=out)
        print("b", file=out)
        for r in flat(b):
            print("ring", " ".join("%r %r" % (float(x), float(y)) for x, y in r), file=out)
        print("areas %r %r %r %r" % (sa.union(sb).area, sa.intersection(sb).area, sa.difference(sb).area,
                                     sa.symmetric_difference(sb).area), file=out)
        print("perimeter %r" % (sa.length + sb.length), file=out)
