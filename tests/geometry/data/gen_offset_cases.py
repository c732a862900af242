#!/usr/bin/python3
"""Makes offset_cases.txt: rings and open polylines with shapely's offsets of them.

Run: /usr/bin/python3 gen_offset_cases.py > offset_cases.txt   (python3-shapely from Debian)

For a ring case: the input rings (outer counter-clockwise, holes clockwise), a distance (positive
grows the region), a join kind (0 round, 1 mitre, 2 bevel) and the area of shapely's buffer with
that join (64 segments a quarter circle, mitre limit 4) and its boundary rings (16 segments a
quarter circle, points rounded to 0.0001; within 0.003 of the true curve at these distances).
For an open case: the polyline, a distance (positive to the right of its direction), a join kind
and shapely's parallel offset on that side, as one or more polylines.
Mitre cases have no convex corner sharper than 30 degrees, where the two programs cut a mitre
that is too long in different ways.
"""
import math
import random

from shapely.geometry import Polygon, LineString, MultiLineString

rng = random.Random(61)
JOIN = {0: 1, 1: 2, 2: 3}  # ours -> shapely's join_style


def r4(v):
    return round(v * 10000) / 10000


def ccw(ring):
    s = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))
    return ring if s > 0 else ring[::-1]


def blob(cx, cy, radius, n, wobble):
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n + rng.uniform(-0.3, 0.3) * math.pi / n
        r = radius * (1 + wobble * rng.uniform(-1, 1))
        pts.append((r4(cx + r * math.cos(a)), r4(cy + r * math.sin(a))))
    return pts


def sharpest_convex(ring):
    worst = 180.0
    n = len(ring)
    for i in range(n):
        ax, ay = ring[i - 1]
        bx, by = ring[i]
        cx, cy = ring[(i + 1) % n]
        ux, uy, vx, vy = bx - ax, by - ay, cx - bx, cy - by
        if ux * vy - uy * vx > 0:  # a left turn: convex on a counter-clockwise ring
            ang = math.degrees(math.atan2(abs(ux * vy - uy * vx), -(ux * vx + uy * vy)))
            worst = min(worst, ang)
    return worst


def rings_of(geom):
    polys = [geom] if geom.geom_type == "Polygon" else list(geom.geoms)
    out = []
    for p in polys:
        if p.is_empty:
            continue
        out.append(list(p.exterior.coords)[:-1])
        out.extend(list(h.coords)[:-1] for h in p.interiors)
    return out


def lines_of(geom):
    if geom.is_empty:
        return []
    if geom.geom_type == "LineString":
        return [list(geom.coords)]
    return [list(g.coords) for g in geom.geoms]


def fmt(pts):
    return " ".join("%r %r" % (float(x), float(y)) for x, y in pts)


out = []


def ring_case(name, outer, holes, d, join, tol=0.01):
    outer = ccw(outer)
    holes = [ccw(h)[::-1] for h in holes]
    if join == 1:
        assert sharpest_convex(outer) > 30 and all(sharpest_convex(h[::-1]) > 30 for h in holes), name
    poly = Polygon(outer, holes)
    assert poly.is_valid, name
    buf = poly.buffer(d, resolution=64, join_style=JOIN[join], mitre_limit=4.0)
    coarse = poly.buffer(d, resolution=16, join_style=JOIN[join], mitre_limit=4.0)
    out.append("name %s" % name)
    out.append("kind ring")
    out.append("params %r %d %r" % (d, join, tol))
    out.append("a")
    out.append("ring " + fmt(outer))
    for h in holes:
        out.append("ring " + fmt(h))
    out.append("b")
    for r in rings_of(coarse):
        out.append("ring " + fmt([(r4(x), r4(y)) for x, y in r]))
    out.append("area %r" % buf.area)


def open_case(name, pts, d, join, tol=0.01):
    line = LineString(pts)
    off = line.parallel_offset(abs(d), "right" if d > 0 else "left", resolution=16,
                               join_style=JOIN[join], mitre_limit=4.0)
    out.append("name %s" % name)
    out.append("kind open")
    out.append("params %r %d %r" % (d, join, tol))
    out.append("a")
    out.append("ring " + fmt(pts))
    out.append("b")
    for l in lines_of(off):
        out.append("ring " + fmt([(r4(x), r4(y)) for x, y in l]))


square = [(0, 0), (10, 0), (10, 10), (0, 10)]
lshape = [(0, 0), (12, 0), (12, 4), (4, 4), (4, 10), (0, 10)]
for join in (0, 1, 2):
    for d in (1.0, -1.0, 2.5):
        ring_case("square_%d_%g" % (join, d), square, [], d, join)
        ring_case("lshape_%d_%g" % (join, d), lshape, [], d, join)
    ring_case("frame_%d" % join, [(0, 0), (20, 0), (20, 20), (0, 20)], [[(5, 5), (15, 5), (15, 15), (5, 15)]],
              1.5, join)
    ring_case("frame_in_%d" % join, [(0, 0), (20, 0), (20, 20), (0, 20)], [[(5, 5), (15, 5), (15, 15), (5, 15)]],
              -1.5, join)
for k in range(6):
    join = k % 3
    while True:
        b = blob(0, 0, 10, rng.randint(6, 40), 0.35 if join != 1 else 0.15)
        if join != 1 or sharpest_convex(ccw(b)) > 30:
            break
    for d in (0.7, -0.7):
        ring_case("blob_%d_%g" % (k, d), b, [], d, join)
open_case("straight", [(0, 0), (10, 0)], 2.0, 0)
for join in (0, 1, 2):
    open_case("l_right_%d" % join, [(0, 0), (10, 0), (10, 10)], 1.0, join)
    open_case("l_left_%d" % join, [(0, 0), (10, 0), (10, 10)], -1.0, join)
    open_case("zigzag_%d" % join, [(0, 0), (5, 3), (10, 0), (15, 3), (20, 0)], 0.8, join)
    open_case("zigzag_left_%d" % join, [(0, 0), (5, 3), (10, 0), (15, 3), (20, 0)], -0.8, join)
for k in range(4):
    pts = []
    x, y, a = 0.0, 0.0, 0.0
    for _ in range(rng.randint(4, 12)):
        a += rng.uniform(-1.2, 1.2)
        step = rng.uniform(3, 6)
        x, y = x + step * math.cos(a), y + step * math.sin(a)
        pts.append((r4(x), r4(y)))
    open_case("walk_%d" % k, [(0.0, 0.0)] + pts, 0.6 if k % 2 else -0.6, 0)

print("# Made by gen_offset_cases.py with shapely: rings or polylines (a), shapely's offset (b).")
print("\n".join(out))
