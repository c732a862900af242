#!/usr/bin/python3
"""Shapely as the referee of the steps applied to computed toolpaths.

Usage: ops_oracle.py MODE FILE, FILE holding lines of words and numbers:

rest   Lines "radius R", "margin M", "standing x y x y ..." (one ring of the standing material),
       "hole x y x y ..." (a ring removed from it), then "move K ax ay bx by" per cutting move in
       order (K: 1 when the step kept it). Prints one line per move: "verdict I V" with V = 1 when
       the tool disc along the move meets material left standing by the rings and the kept moves
       before it by more than M, 0 when it stays more than M away, -1 when it lies within M either
       way. The material a kept move removes is its disc swept along it.
tabs   Lines "radius R", "zone TOP x y x y ..." (a footprint), then "piece ax ay az bx by bz" per
       straight piece. Prints "worst D": the least of (distance from a footprint to the part of a
       piece below that footprint's top) - R over all pieces and zones (1e9 when none goes below).
clear  Lines as for tabs, then "move I ax ay az bx by bz" (straight pieces of input moves). Prints
       "clear I" for each move I all of whose pieces stay, seen from above, more than R + 0.05 from
       every footprint, or stay above every footprint's top.
perim  Lines "ring x y x y ..." then "pt x y": prints "pos P D" per point: its position along the
       ring (shapely project) and its distance from the ring.
"""
import sys

from shapely.geometry import LinearRing, LineString, Point, Polygon


def pairs(nums):
    return [(nums[i], nums[i + 1]) for i in range(0, len(nums) - 1, 2)]


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w:
                rows.append((w[0], [float(v) for v in w[1:]]))
    return rows


def seg2(ax, ay, bx, by):
    if abs(ax - bx) < 1e-12 and abs(ay - by) < 1e-12:
        return Point(ax, ay)
    return LineString([(ax, ay), (bx, by)])


def below_part(a, b, top):
    """The xy part of the 3D piece a..b that lies below top - 1e-6, or None."""
    lim = top - 1e-6
    if a[2] >= lim and b[2] >= lim:
        return None
    t0, t1 = 0.0, 1.0
    dz = b[2] - a[2]
    if abs(dz) > 1e-15:
        tc = (lim - a[2]) / dz
        if dz > 0:
            t1 = min(t1, tc)
        else:
            t0 = max(t0, tc)
    if t0 > t1:
        return None
    p = lambda t: (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
    p0, p1 = p(t0), p(t1)
    return seg2(p0[0], p0[1], p1[0], p1[1])


def rest(rows):
    r = m = 0.0
    standing = None
    holes = []
    moves = []
    for k, v in rows:
        if k == "radius":
            r = v[0]
        elif k == "margin":
            m = v[0]
        elif k == "standing":
            standing = Polygon(pairs(v))
        elif k == "hole":
            holes.append(Polygon(pairs(v)))
        elif k == "move":
            moves.append(v)
    for h in holes:
        standing = standing.difference(h)
    for i, (kept, ax, ay, bx, by) in enumerate(moves):
        g = seg2(ax, ay, bx, by)
        d = standing.distance(g) if not standing.is_empty else 1e9
        verdict = 1 if d < r - m else (0 if d > r + m else -1)
        print("verdict", i, verdict)
        if kept:
            standing = standing.difference(g.buffer(r, 64))


def zones_of(rows):
    r = 0.0
    zones = []
    for k, v in rows:
        if k == "radius":
            r = v[0]
        elif k == "zone":
            zones.append((v[0], Polygon(pairs(v[1:]))))
    return r, zones


def tabs(rows):
    r, zones = zones_of(rows)
    worst = 1e9
    for k, v in rows:
        if k != "piece":
            continue
        a, b = v[0:3], v[3:6]
        for top, fp in zones:
            g = below_part(a, b, top)
            if g is not None:
                worst = min(worst, fp.distance(g) - r)
    print("worst", repr(worst))


def clear(rows):
    r, zones = zones_of(rows)
    near = {}
    for k, v in rows:
        if k != "move":
            continue
        i = int(v[0])
        a, b = v[1:4], v[4:7]
        ok = near.get(i, True)
        highest = max(top for top, fp in zones)
        if below_part(a, b, highest) is not None:
            for top, fp in zones:
                if fp.distance(seg2(a[0], a[1], b[0], b[1])) <= r + 0.05:
                    ok = False
        near[i] = ok
    for i in sorted(near):
        if near[i]:
            print("clear", i)


def perim(rows):
    ring = None
    for k, v in rows:
        if k == "ring":
            ring = LinearRing(pairs(v))
        elif k == "pt":
            p = Point(v[0], v[1])
            print("pos", repr(ring.project(p)), repr(ring.distance(p)))


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    {"rest": rest, "tabs": tabs, "clear": clear, "perim": perim}[mode](read(path))
