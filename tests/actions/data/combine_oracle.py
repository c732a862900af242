#!/usr/bin/python3
# Weld, Intersect and Subtract of closed shapes as python3-shapely computes them, compared with the
# rings the program made.
# Usage: combine_oracle.py combine QUESTION_FILE
# The question (JSON): a list of cases, each with "op" ("weld", "intersect" with the first shape as the base, "subtract" with
# the last shape as the base), "shapes" in selection order, each a list of parts {"rect": [x, y, w,
# h]} or {"circle": [cx, cy, r]} read even-odd into one shape (as one object's closed paths are:
# nested paths make holes), and "ours": the program's rings, each a list of [x, y] points, read
# even-odd.
# Answers, per case k: "areaK" (shapely's), "oursK" (area of the program's rings), "xorK" (area of
# the symmetric difference) and "hausdorffK" (between the two boundaries; 0 when both are empty).
import json
import sys

from shapely.geometry import Point, Polygon, box
from shapely.ops import unary_union


def shape(parts):
    geoms = []
    for p in parts:
        if "rect" in p:
            x, y, w, h = p["rect"]
            geoms.append(box(x, y, x + w, y + h))
        else:
            cx, cy, r = p["circle"]
            geoms.append(Point(cx, cy).buffer(r, 512))
    region = Polygon()
    for g in geoms:
        region = region.symmetric_difference(g)
    return region


def answer(k, q):
    shapes = [shape(s) for s in q["shapes"]]
    op = q["op"]
    if op == "weld":
        want = unary_union(shapes)
    elif op == "intersect":
        want = shapes[0].intersection(unary_union(shapes[1:]))
    else:
        want = shapes[-1].difference(unary_union(shapes[:-1]))
    ours = Polygon()
    for ring in q["ours"]:
        if len(ring) >= 3:
            ours = ours.symmetric_difference(Polygon(ring).buffer(0))
    print(f"area{k}", want.area)
    print(f"ours{k}", ours.area)
    print(f"xor{k}", want.symmetric_difference(ours).area)
    if want.is_empty and ours.is_empty:
        print(f"hausdorff{k}", 0.0)
    elif want.is_empty or ours.is_empty:
        print(f"hausdorff{k}", 1e9)
    else:
        print(f"hausdorff{k}", want.boundary.hausdorff_distance(ours.boundary))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "combine"
    with open(path) as f:
        cases = json.load(f)
    for k, q in enumerate(cases):
        answer(k, q)


if __name__ == "__main__":
    main()
