#!/usr/bin/python3
# Shapely's view of a clearing or carving toolpath, for the Pocket and V-Carve tests.
#   clearing_oracle.py pocket|vcarve|offset|band <file>
# The file holds "region x y ..." rings (read even-odd), "param name value" lines and the moves:
# "seg x1 y1 x2 y2" (pocket: cutting segments at one depth; "bigseg": those of a clearance tool of
# radius "bigradius", which count only towards the cover), "pt x y z" (vcarve: carved points),
# "ring x y ..." (offset: a closed ring to compare; band: the rings of a region, read even-odd,
# compared with the region, mirrored when asked, grown by "width" less the region shrunk by "sideGap"). Prints "name value" lines.
import sys
bigsegs = []
from shapely.geometry import Polygon, LineString, MultiLineString, Point
from shapely import affinity
from shapely.ops import linemerge, unary_union


def read(path):
    global bigsegs
    rings, params, segs, pts, cmp = [], {}, [], [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        v = [float(x) for x in w[1:]] if w[0] != "param" else None
        if w[0] == "region":
            rings.append(list(zip(v[0::2], v[1::2])))
        elif w[0] == "param":
            params[w[1]] = float(w[2])
        elif w[0] == "seg":
            segs.append(((v[0], v[1]), (v[2], v[3])))
        elif w[0] == "bigseg":
            bigsegs.append(((v[0], v[1]), (v[2], v[3])))
        elif w[0] == "pt":
            pts.append(tuple(v))
        elif w[0] == "ring":
            cmp.append(list(zip(v[0::2], v[1::2])))
    region = Polygon()
    for r in rings:
        region = region.symmetric_difference(Polygon(r).buffer(0))
    return region, params, segs, pts, cmp


def pocket(region, p, segs):
    r, inset = p["radius"], p["inset"]
    centres = region.buffer(-(r + inset), resolution=64)
    lines = linemerge(MultiLineString([s for s in segs if s[0] != s[1]]))
    outside = 0.0
    stray = lines.difference(centres.buffer(1e-3))
    for part in getattr(stray, "geoms", [stray]):
        if part.is_empty:
            continue
        n = max(1, int(part.length / 0.02))
        for k in range(n + 1):
            outside = max(outside, centres.distance(part.interpolate(k / n, normalized=True)))
    swept = lines.buffer(r, resolution=64)
    if bigsegs:
        swept = swept.union(linemerge(MultiLineString([s for s in bigsegs if s[0] != s[1]])).buffer(p["bigradius"], resolution=64))
    walls = region.buffer(-inset, resolution=64)
    opening = centres.buffer(r, resolution=64)
    print("outside", outside)
    print("escape", swept.difference(walls.buffer(1e-3)).area)
    uncut = opening.difference(swept)
    print("uncut", uncut.area)
    worst = max(getattr(uncut, "geoms", [uncut]), key=lambda g: g.area, default=None)
    if worst is not None and not worst.is_empty:
        print("worstuncut", worst.area)
        print("worstx", worst.centroid.x)
        print("worsty", worst.centroid.y)
    print("perimeter", walls.length)
    print("cusps", walls.area - opening.area)


def vcarve(region, p, pts):
    tipR, tan, top, step = p["tipR"], p["tan"], p["top"], p["step"]
    limit = p["limit"]
    boundary = region.boundary
    cross = 0.0
    gap = 0.0
    outside = 0
    for x, y, z, reach in pts:
        d = top - z
        cone = tipR + d * tan
        b = boundary.distance(Point(x, y))
        if not region.buffer(1e-6).contains(Point(x, y)):
            outside += 1
        if cone - b > cross:
            cross = cone - b
            worst = (x, y, z, b)
        if reach and d < limit - 1e-6 and b > tipR + 1e-6:
            gap = max(gap, b - cone)
    print("cross", cross)
    if cross > 0:
        print("crossx", worst[0])
        print("crossy", worst[1])
        print("crossz", worst[2])
    print("gap", gap)
    print("outside", outside)


def band(region, p, cmp):
    shape = region
    if p["mirror"]:
        b = region.bounds
        shape = affinity.scale(region, xfact=-1, origin=((b[0] + b[2]) / 2, 0))
    want = shape.buffer(p["width"], resolution=64).difference(shape.buffer(-p["sideGap"], resolution=64))
    got = Polygon()
    for r in cmp:
        got = got.symmetric_difference(Polygon(r).buffer(0))
    print("area", want.area)
    print("xor", want.symmetric_difference(got).area)


def offset(region, p, cmp):
    join = 2 if p.get("mitre") else 1
    want = region.buffer(p["distance"], resolution=64, join_style=join, mitre_limit=4.0).boundary
    got = unary_union([LineString(r + [r[0]]) for r in cmp]) if cmp else LineString()
    print("hausdorff", want.hausdorff_distance(got) if cmp else float("inf"))


region, params, segs, pts, cmp = read(sys.argv[2])
{"pocket": lambda: pocket(region, params, segs), "vcarve": lambda: vcarve(region, params, pts),
 "offset": lambda: offset(region, params, cmp), "band": lambda: band(region, params, cmp)}[sys.argv[1]]()
