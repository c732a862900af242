"""The drawing tools' shapes built independently with shapely: reads a JSON list of shapes from the
file named first and writes [{"area", "bounds", "length"}] to the file named second."""
import json
import math
import sys

from shapely import affinity
from shapely.geometry import Point, Polygon, box

QUAD = 2048


def ring_points(centre, radii, count, rotation):
    # The first vertex straight up at rotation 0, counter-clockwise.
    cx, cy = centre
    return [(cx + radii[i % len(radii)] * math.cos(math.pi / 2 + rotation + 2 * math.pi * i / count),
             cy + radii[i % len(radii)] * math.sin(math.pi / 2 + rotation + 2 * math.pi * i / count))
            for i in range(count)]


def build(s):
    k = s["kind"]
    if k == "rect":
        return box(*s["box"])
    if k == "roundrect":
        x0, y0, x1, y1 = s["box"]
        r = s["r"]
        return box(x0 + r, y0 + r, x1 - r, y1 - r).buffer(r, resolution=QUAD)
    if k == "circle":
        return Point(*s["c"]).buffer(s["r"], resolution=QUAD)
    if k == "ellipse":
        return affinity.scale(Point(*s["c"]).buffer(1, resolution=QUAD), s["rx"], s["ry"])
    if k == "polygon":
        return Polygon(ring_points(s["c"], [s["r"]], s["n"], s["rot"]))
    if k == "star":
        return Polygon(ring_points(s["c"], [s["r"], s["inner"]], 2 * s["n"], s["rot"]))
    raise ValueError(k)


with open(sys.argv[1]) as f:
    shapes = json.load(f)
out = []
for s in shapes:
    g = build(s)
    out.append({"area": g.area, "bounds": list(g.bounds), "length": g.exterior.length})
with open(sys.argv[2], "w") as f:
    json.dump(out, f)
