#!/usr/bin/python3
"""Where the drawing forms' placement commands put a selection, as python3-shapely's affinity
module transforms it.

Run: /usr/bin/python3 placement_boxes.py MODE CASES   (the placement tests write CASES and run this)

Each line of CASES is one case: "name op params... ; x y x y ... ; x y ..." where the groups after
the first ";" are the polygons of the selection (rings of corner points). The form's values are
taken as a user types them: the box, the anchor point and the factors are worked out here from the
polygons. For each case the result's box is printed as "name.minx v", "name.miny v", "name.maxx v",
"name.maxy v", and with op "align" the box of each polygon as "name.I.minx v" and so on.

ops: scalep X Y ANCHOR (percent), scales W H ANCHOR (size in mm), scaleref MINX MINY MAXX MAXY
ANCHOR, rotate DEGREES PIVOT PX PY, mirror KIND CENTRE SMINX SMINY SMAXX SMAXY (stock box),
align CODE EACH TMINX TMINY TMAXX TMAXY.
"""
import sys

from shapely import affinity
from shapely.geometry import MultiPolygon, Polygon


def anchor(b, code):
    minx, miny, maxx, maxy = b
    cx, cy = (minx + maxx) / 2, (miny + maxy) / 2
    points = {1: (minx, miny), 2: (cx, miny), 3: (maxx, miny), 4: (minx, cy), 5: (maxx, cy),
              6: (minx, maxy), 7: (cx, maxy), 8: (maxx, maxy)}
    return points.get(code, (cx, cy))


def align_offset(b, t, code):
    centre = lambda r: ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
    (bx, by), (tx, ty) = centre(b), centre(t)
    xs = {"left": t[0] - b[0], "right": t[2] - b[2], "centre": tx - bx, "same": 0.0}
    ys = {"top": t[3] - b[3], "bottom": t[1] - b[1], "centre": ty - by, "same": 0.0}
    rules = {0: ("left", "top"), 1: ("same", "top"), 2: ("right", "top"), 3: ("left", "same"),
             4: ("centre", "centre"), 5: ("right", "same"), 6: ("left", "bottom"), 7: ("same", "bottom"),
             8: ("right", "bottom"), 9: ("centre", "same"), 10: ("same", "centre")}
    rx, ry = rules.get(code, ("same", "same"))
    return xs[rx], ys[ry]


def ratio(a, b):
    return b / a if a > 1e-9 and b > 1e-9 else 1.0


def place(op, p, polys):
    box = MultiPolygon(polys).bounds
    w, h = box[2] - box[0], box[3] - box[1]
    if op in ("scalep", "scales", "scaleref"):
        if op == "scalep":
            fx, fy, code = p[0] / 100, p[1] / 100, int(p[2])
        elif op == "scales":
            fx, fy, code = p[0] / w, p[1] / h, int(p[2])
        else:
            fx, fy, code = ratio(w, p[2] - p[0]), ratio(h, p[3] - p[1]), int(p[4])
        return [affinity.scale(g, fx, fy, origin=anchor(box, code)) for g in polys]
    if op == "rotate":
        pivot = (p[2], p[3]) if int(p[1]) == 10 else anchor(box, int(p[1]))
        return [affinity.rotate(g, p[0], origin=pivot) for g in polys]
    if op == "mirror":
        kind, stock = int(p[0]), p[2:6]
        centre = ((stock[0] + stock[2]) / 2, (stock[1] + stock[3]) / 2) if int(p[1]) == 1 else \
            ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        fx, fy = (-1, 1) if kind == 0 else (1, -1) if kind == 1 else (-1, -1)
        return [affinity.scale(g, fx, fy, origin=centre) for g in polys]
    if op == "align":
        code, each, target = int(p[0]), int(p[1]), p[2:6]
        together = align_offset(box, target, code)
        out = []
        for g in polys:
            dx, dy = align_offset(g.bounds, target, code) if each else together
            out.append(affinity.translate(g, dx, dy))
        return out
    raise ValueError(op)


def main():
    for line in open(sys.argv[2]):
        parts = [s.split() for s in line.split(";")]
        if not parts[0]:
            continue
        name, op, params = parts[0][0], parts[0][1], [float(v) for v in parts[0][2:]]
        polys = []
        for ring in parts[1:]:
            v = [float(s) for s in ring]
            polys.append(Polygon(list(zip(v[0::2], v[1::2]))))
        placed = place(op, params, polys)
        for key, value in zip(("minx", "miny", "maxx", "maxy"), MultiPolygon(placed).bounds):
            print(f"{name}.{key} {value!r}")
        if op == "align":
            for i, g in enumerate(placed):
                for key, value in zip(("minx", "miny", "maxx", "maxy"), g.bounds):
                    print(f"{name}.{i}.{key} {value!r}")


main()
