#!/usr/bin/python3
"""Writes tangled-ring cases to the file named by the first argument (the boolean tests run it at
test time): a few rings on a tiny grid of integer points, crossing and touching each other and
themselves, with the areas that shapely (Debian's python3-shapely) gives for every fill rule.

Run: /usr/bin/python3 gen_tangle_areas.py OUT

Coordinates are grid steps. Operand a is the first ring, b the others. For each fill rule
("nonzero", "evenodd", "positive"), five areas: all rings united as one operand, then the union,
intersection, difference (a minus b) and exclusive or of a and b, each operand under that rule.
The oracle: every ring's segments noded and polygonised by shapely into faces, the winding number
of each ring at a point inside each face, the rule and the operation deciding which faces count.
"""
import random
import sys

from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union

rng = random.Random(29)


def winding(ring, x, y):
    w = 0
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        side = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)
        if y0 <= y < y1 and side > 0:
            w += 1
        elif y1 <= y < y0 and side < 0:
            w -= 1
    return w


RULES = {
    "nonzero": lambda w: w != 0,
    "evenodd": lambda w: w % 2 != 0,
    "positive": lambda w: w >= 1,
}
OPS = [lambda a, b: a or b, lambda a, b: a and b, lambda a, b: a and not b, lambda a, b: a != b]


def areas(rings):
    segs = []
    for r in rings:
        for p, q in zip(r, r[1:] + r[:1]):
            if p != q:
                segs.append(LineString([p, q]))
    faces = list(polygonize(unary_union(segs)))
    out = {}
    for name, inside in RULES.items():
        sums = [0.0] * 5
        for f in faces:
            pt = f.representative_point()
            wa = winding(rings[0], pt.x, pt.y)
            wb = sum(winding(r, pt.x, pt.y) for r in rings[1:])
            ia, ib = inside(wa), inside(wb)
            if inside(wa + wb):
                sums[0] += f.area
            for k, op in enumerate(OPS):
                if op(ia, ib):
                    sums[k + 1] += f.area
        out[name] = sums
    return out


def random_ring(n, size, offset):
    ring = []
    while len(ring) < n:
        p = (rng.randint(0, size - 1) - offset, rng.randint(0, size - 1) - offset)
        if not ring or ring[-1] != p:
            ring.append(p)
    return ring


cases = [
    # A ring of the drawing first found to make the booleans multiply their edges, among two
    # random ones on the same 7 x 7 grid.
    ("found", [[(4, 6), (0, 5), (4, 2), (2, 0), (4, 3)], random_ring(13, 7, 0), random_ring(14, 7, 0)]),
    # Two copies of one zigzag, one step apart: nearly every crossing rounds onto a cell corner.
    ("zigzag_moved", [[(0, 0), (6, 1), (0, 2), (6, 3), (0, 4), (6, 5), (0, 6)],
                      [(1, 0), (7, 1), (1, 2), (7, 3), (1, 4), (7, 5), (1, 6)]]),
]
for k in range(14):
    size = rng.choice([4, 7, 7, 10])
    offset = rng.choice([0, size // 2, size])  # around zero too, where halves round the other way
    cases.append(("random%d_grid%d_offset%d" % (k, size, offset),
                  [random_ring(rng.randint(4, 12), size, offset) for _ in range(3)]))

with open(sys.argv[1], "w") as out:
    for name, rings in cases:
        print("name", name, file=out)
        print("a", file=out)
        print("ring", " ".join("%d %d" % p for p in rings[0]), file=out)
        print("b", file=out)
        for r in rings[1:]:
            print("ring", " ".join("%d %d" % p for p in r), file=out)
        for rule, sums in areas(rings).items():
            print(rule, " ".join("%r" % v for v in sums), file=out)
