#!/usr/bin/python3
"""Makes delaunay_sets.txt: point sets in general position with their Delaunay triangles and convex
hull from scipy.spatial (Debian's python3-scipy, which wraps Qhull).

    /usr/bin/python3 gen_delaunay_sets.py > delaunay_sets.txt

A set is kept only when its Delaunay triangulation is unique: for every interior edge the fourth
point lies strictly outside the circle of the other triangle, checked with exact rational
arithmetic. Then any correct triangulation must give the same triangles as scipy.

Format:
    set <name> <point count>
    p <x> <y>                  (repeated; shortest round-trip decimal)
    t <i> <j> <k>              (one per triangle, indices ascending)
    h <i> <j> ...              (the hull points, ascending)
"""
import math
import random
from fractions import Fraction as F

import numpy as np
from scipy.spatial import ConvexHull, Delaunay


def incircle_exact(a, b, c, d):
    dx, dy = F(d[0]), F(d[1])
    (adx, ady), (bdx, bdy), (cdx, cdy) = [(F(p[0]) - dx, F(p[1]) - dy) for p in (a, b, c)]
    return ((adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
            (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
            (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady))


def orient_exact(a, b, c):
    return ((F(a[0]) - F(c[0])) * (F(b[1]) - F(c[1])) -
            (F(a[1]) - F(c[1])) * (F(b[0]) - F(c[0])))


def check_unique(pts, simplices):
    """Every interior edge strictly locally Delaunay, every triangle non-degenerate."""
    edges = {}
    for t in simplices:
        a, b, c = (tuple(pts[i]) for i in t)
        if orient_exact(a, b, c) == 0:
            return False
        for k in range(3):
            e = tuple(sorted((t[k], t[(k + 1) % 3])))
            edges.setdefault(e, []).append((t, t[(k + 2) % 3]))
    for e, sides in edges.items():
        if len(sides) != 2:
            continue
        (t, _), (_, far) = sides
        a, b, c = (tuple(pts[i]) for i in t)
        if orient_exact(a, b, c) < 0:
            a, b = b, a
        if incircle_exact(a, b, c, tuple(pts[far])) >= 0:
            return False
    return True


def main():
    rng = random.Random(11)
    sets = []
    sets.append(("uniform20", [(rng.uniform(0, 10), rng.uniform(0, 10)) for _ in range(20)]))
    sets.append(("uniform300", [(rng.uniform(-50, 50), rng.uniform(-50, 50)) for _ in range(300)]))
    sets.append(("clustered", [(rng.gauss(c, 0.3), rng.gauss(c * 0.5, 0.2))
                               for c in (0, 2, 5) for _ in range(60)]))
    sets.append(("strip", [(rng.uniform(0, 100), rng.uniform(0, 0.5)) for _ in range(120)]))
    sets.append(("offset", [(1e3 + rng.uniform(0, 1), -2e3 + rng.uniform(0, 1)) for _ in range(100)]))
    # Jittered samples of a ring outline, as centre lines feed the triangulation.
    ring = []
    for k in range(150):
        a = 2 * math.pi * k / 150
        r = 10 + 3 * math.sin(5 * a)
        ring.append((r * math.cos(a) + rng.uniform(-1e-4, 1e-4), r * math.sin(a) + rng.uniform(-1e-4, 1e-4)))
    sets.append(("ring", ring))

    out = []
    for name, pts in sets:
        arr = np.array(pts, dtype=float)
        tri = Delaunay(arr)
        simplices = [sorted(int(i) for i in s) for s in tri.simplices]
        assert len(set(map(tuple, simplices))) == len(simplices)
        assert check_unique(pts, simplices), name
        hull = sorted(int(i) for i in ConvexHull(arr).vertices)
        out.append("set %s %d" % (name, len(pts)))
        out.extend("p %r %r" % (float(x), float(y)) for x, y in pts)
        out.extend("t %d %d %d" % tuple(s) for s in sorted(simplices))
        out.append("h " + " ".join(map(str, hull)))
    print("\n".join(out))


if __name__ == "__main__":
    main()
