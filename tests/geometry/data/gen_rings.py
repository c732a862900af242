#!/usr/bin/python3
"""Makes rings.txt: random regions with holes, the signed area of every ring and points with their
inside/outside answer, all from shapely (Debian's python3-shapely).

    /usr/bin/python3 gen_rings.py > rings.txt

Each region is a star-shaped outer ring, counter-clockwise, with up to two clockwise holes, or two
separate outer rings, so that shapely's even-odd polygons and the non-zero rule agree. Query points
lie at least 1e-6 from every edge, where no rule for points on edges applies.

Format, one record a line:
    region
    ring <signed area> <x0> <y0> <x1> <y1> ...
    point <x> <y> <0 or 1>
"""
import math
import random

from shapely.geometry import LinearRing, MultiPolygon, Point, Polygon


def star(rng, cx, cy, rmin, rmax, n):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    return [(cx + r * math.cos(a), cy + r * math.sin(a))
            for a, r in ((a, rng.uniform(rmin, rmax)) for a in angles)]


def signed_area(pts):
    ring = LinearRing(pts)
    return Polygon(pts).area * (1 if ring.is_ccw else -1)


def main():
    rng = random.Random(2)
    for k in range(12):
        cx, cy = rng.uniform(-50, 50), rng.uniform(-50, 50)
        if k % 4 == 3:
            a = star(rng, cx - 30, cy, 5, 12, rng.randint(3, 14))
            b = star(rng, cx + 30, cy, 5, 12, rng.randint(3, 14))
            rings = [a, b]
            shape = MultiPolygon([Polygon(a), Polygon(b)])
        else:
            outer = star(rng, cx, cy, 20, 40, rng.randint(3, 24))
            holes = []
            for h in range(k % 3):
                hx = cx + (h * 2 - 1) * 9
                hole = star(rng, hx, cy, 2, 7, rng.randint(3, 10))
                holes.append(list(reversed(hole)))
            rings = [outer] + holes
            shape = Polygon(outer, holes)
            if not shape.is_valid:
                continue
        print("region")
        for r in rings:
            print("ring", repr(signed_area(r)), " ".join(f"{x!r} {y!r}" for x, y in r))
        minx, miny, maxx, maxy = shape.bounds
        made = 0
        while made < 60:
            p = Point(rng.uniform(minx - 2, maxx + 2), rng.uniform(miny - 2, maxy + 2))
            if shape.boundary.distance(p) < 1e-6:
                continue
            print("point", repr(p.x), repr(p.y), 1 if shape.contains(p) else 0)
            made += 1


main()
