#!/usr/bin/python3
# Writes profile_buffers.txt: source shapes of the profile tests and, for each offset distance the
# tests use, the boundary of the source offset by shapely (the oracle the tests compare against).
#
#   /usr/bin/python3 gen_profile_buffers.py > profile_buffers.txt
#
# Format, one item per line:
#   source <name>
#   rect x y w h | circle cx cy r | poly x y x y ... (closed) | line x y x y ... (open)
#   offset <distance>     closed sources: buffer of the even-odd region (positive grows it, 0 is
#                         its own boundary); open sources: the parallel curve, positive to the right
#   ring x y x y ...      closed boundary ring of the offset before it
#   curve x y x y ...     open curve of the offset before it
#   end
import math
from shapely.geometry import LineString, Polygon, MultiPolygon, MultiLineString
from shapely.ops import unary_union

SOURCES = {
    "square": [("rect", 0, 0, 40, 30)],
    "circle": [("circle", 20, 20, 15)],
    "L-line": [("line", 0, 0, 30, 0, 30, 20)],
    "nested": [("rect", 0, 0, 60, 40), ("rect", 20, 10, 20, 20)],
    # An L whose first vertex is its inside corner.
    "L-poly": [("poly", 20, 20, 20, 40, 0, 40, 0, 0, 40, 0, 40, 20)],
}

OFFSETS = {
    "square": [3, -3, 0, 3.25],
    "circle": [3, -3, 0],
    "L-line": [3, -3, 0],
    "nested": [3, -3],
    "L-poly": [3, -3],
}


def shape(item):
    kind, *v = item
    if kind == "rect":
        x, y, w, h = v
        return Polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])
    if kind == "circle":
        cx, cy, r = v
        n = 512
        return Polygon([(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n))
                        for k in range(n)])
    if kind == "poly":
        return Polygon(list(zip(v[0::2], v[1::2])))
    return LineString(list(zip(v[0::2], v[1::2])))


def fmt(coords):
    return " ".join("%.7g %.7g" % (x, y) for x, y in coords)


def rings_of(geom):
    polys = [geom] if isinstance(geom, Polygon) else list(getattr(geom, "geoms", []))
    for p in polys:
        if p.is_empty:
            continue
        yield list(p.exterior.coords)[:-1]
        for hole in p.interiors:
            yield list(hole.coords)[:-1]


def curves_of(geom):
    lines = [geom] if isinstance(geom, LineString) else list(getattr(geom, "geoms", []))
    for l in lines:
        if not l.is_empty:
            yield list(l.coords)


def main():
    for name, items in SOURCES.items():
        print("source", name)
        for item in items:
            print(item[0], " ".join("%.9g" % v for v in item[1:]))
        shapes = [shape(i) for i in items]
        open_source = isinstance(shapes[0], LineString)
        region = None
        if not open_source:
            region = shapes[0]
            for s in shapes[1:]:
                region = region.symmetric_difference(s)  # the even-odd union
        for d in OFFSETS[name]:
            print("offset %.9g" % d)
            if open_source:
                line = shapes[0]
                if d == 0:
                    curves = [list(line.coords)]
                else:
                    side = "right" if d > 0 else "left"
                    curves = list(curves_of(line.parallel_offset(abs(d), side, resolution=32, join_style=1)))
                for c in curves:
                    print("curve", fmt(c))
            else:
                g = region if d == 0 else region.buffer(d, resolution=32, join_style=1)
                for r in rings_of(g):
                    print("ring", fmt(r))
        print("end")


main()
