"""Shapes and record output shared by the boolean fixture generators (gen_boolean_pairs.py,
gen_boolean_property.py). Coordinates are snapped to the boolean grid (0.0001); operands are lists
of (outer, [holes]) groups, written with outer rings counter-clockwise and holes clockwise."""
import math

from shapely.geometry import Polygon
from shapely.ops import unary_union


def snap(v):
    return round(v * 10000) / 10000


def star(rng, cx, cy, radius, n, inner=0.35):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    pts = []
    for a in angles:
        r = radius * rng.uniform(inner, 1.0)
        pts.append((snap(cx + r * math.cos(a)), snap(cy + r * math.sin(a))))
    return pts


def valid_star(rng, cx, cy, radius, n):
    while True:
        s = star(rng, cx, cy, radius, n)
        if Polygon(s).is_valid and Polygon(s).area > 0:
            return s


def ccw(ring):
    s = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))
    return ring if s > 0 else ring[::-1]


def cw(ring):
    return ccw(ring)[::-1]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def shape(groups):
    """The non-zero region of the groups."""
    polys = []
    for outer, holes in groups:
        p = Polygon(outer, holes)
        assert p.is_valid, (outer, holes)
        polys.append(p)
    return unary_union(polys) if polys else Polygon()


def flat(groups):
    out = []
    for outer, holes in groups:
        out.append(ccw(outer))
        out.extend(cw(h) for h in holes)
    return out


def write_case(out, name, a, b):
    """One record: both operands' rings, shapely's areas of the union, intersection, a - b and xor,
    and the summed perimeter of a and b."""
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
