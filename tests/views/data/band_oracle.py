"""The rubber band's answers from shapely: reads {"rects": [[minx, miny, maxx, maxy]], "items":
[{"lines": [[[x, y], ...]], "closed": [bool], "boxes": [[minx, miny, maxx, maxy]]}]} from the file
named first and writes, per rectangle, the indices of the items a window band covers and those a
crossing band intersects to the file named second. An item's geometry is its flattened outlines
(closed ones as rings) and its boxes (images, masked cells) as polygons."""
import json
import sys

from shapely.geometry import LineString, LinearRing, box
from shapely.ops import unary_union

with open(sys.argv[1]) as f:
    data = json.load(f)
geoms = []
for item in data["items"]:
    parts = []
    for pts, closed in zip(item["lines"], item["closed"]):
        parts.append(LinearRing(pts) if closed else LineString(pts))
    parts += [box(*b) for b in item["boxes"]]
    geoms.append(unary_union(parts))
out = []
for r in data["rects"]:
    band = box(*r)
    out.append({"window": [i for i, g in enumerate(geoms) if band.covers(g)],
                "crossing": [i for i, g in enumerate(geoms) if band.intersects(g)]})
with open(sys.argv[2], "w") as f:
    json.dump(out, f)
