#!/usr/bin/python3
"""python3-shapely's view of the drawing commands' offsets and nests.

Run: /usr/bin/python3 offsets_and_nests.py MODE CASES   (the tests write CASES and run this)

mode "offset": each line is "name distance join ; x y x y ... ; x y ...": the first ring is the
closed source polygon, the others the rings the command made. join is round, mitre or bevel. It
prints "name.h v", the Hausdorff distance between the boundary of shapely's buffer of the source
and the boundary of the rings made, and "name.area v", the difference of their areas.

mode "nest": lines "container ; x y ..." (the region to fill, one ring or more) and "part NAME ;
x y ..." (one ring per part). It prints "NAME.inside 1" or 0 (the part lies within the container,
0.001 mm allowed), "NAME.gap v" (the least distance to any other part) and "parts v".
"""
import sys

from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union


def ring(text):
    v = [float(t) for t in text.split()]
    return list(zip(v[0::2], v[1::2]))


def offset(lines):
    joins = {"round": 1, "mitre": 2, "bevel": 3}
    for line in lines:
        groups = [g.strip() for g in line.split(";")]
        name, distance, join = groups[0].split()
        source = Polygon(ring(groups[1]))
        want = source.buffer(float(distance), join_style=joins[join], resolution=64)
        made = unary_union([Polygon(ring(g)) for g in groups[2:]])
        print(f"{name}.h {want.boundary.hausdorff_distance(made.boundary)!r}")
        print(f"{name}.area {abs(want.area - made.area)!r}")


def nest(lines):
    container = None
    parts = {}
    for line in lines:
        head, *rings = [g.strip() for g in line.split(";")]
        shape = unary_union([Polygon(ring(r)) for r in rings])
        if head == "container":
            container = shape
        else:
            parts[head.split()[1]] = shape
    for name, shape in parts.items():
        inside = container.buffer(0.001).contains(shape)
        others = [s for n, s in parts.items() if n != name]
        gap = min(shape.distance(s) for s in others) if others else 0.0
        print(f"{name}.inside {1 if inside else 0}")
        print(f"{name}.gap {gap!r}")
    print(f"parts {len(parts)}")


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        lines = [l for l in f.read().splitlines() if l.strip()]
    {"offset": offset, "nest": nest}[mode](lines)


main()
