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
import functools
import math
import random
import sys

from shapely.geometry import Polygon

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import boolean_shapes as shapes  # noqa: E402

rng = random.Random(17)
UNIT = 0.0001


snap = shapes.snap
valid_star = functools.partial(shapes.valid_star, rng)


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


def valid(groups):
    return all(Polygon(o, h).is_valid for o, h in groups)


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

# Far from the origin (150 m, where the engine's exact side tests need 128-bit products).
for k in range(12):
    g = moved(random_shape(), 150000, -120000)
    for dx, dy in shifts[::3]:
        add("far%d_moved_%g_%g" % (k, dx / UNIT, dy / UNIT), [g], [moved(g, dx, dy)])

with open(sys.argv[1], "w") as out:
    for name, a, b in cases:
        shapes.write_case(out, name, a, b)
