# The referee of the laser and photo-carving tests, computed on its own with shapely, Pillow and
# numpy. Usage: laser_oracle.py MODE INPUT; prints "name value" lines.
#   decode   picture -> raw RGBA file; prints width, height
#   offset   the contour points against the outline grown by r
#   fill     burnt segments against the outline cut by scan lines
#   rings    burnt rings against the outline shrunk by (k + 1/2) intervals
#   lpic     Laser Picture levels per sample of a picture
#   photo    Photo V-Carve depth fractions of a picture
#   blur     the shrinking-window box blur of a raster
import math
import sys

import numpy as np
from PIL import Image
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union


def read(path):
    rings, params, segs, lrings, words = [], {}, [], [], {}
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "ring":
            v = list(map(float, w[1:]))
            rings.append(list(zip(v[0::2], v[1::2])))
        elif w[0] == "param":
            params[w[1]] = float(w[2])
        elif w[0] == "text":
            words[w[1]] = w[2]
        elif w[0] == "seg":
            segs.append(tuple(map(float, w[1:5])))
        elif w[0] == "lring":
            v = list(map(float, w[2:]))
            lrings.append((int(w[1]), list(zip(v[0::2], v[1::2]))))
        elif w[0] == "values":
            params["values"] = list(map(float, w[1:]))
    return rings, params, segs, lrings, words


def region(rings):
    # even-odd: symmetric difference of the rings
    shape = None
    for r in rings:
        p = Polygon(r).buffer(0)
        shape = p if shape is None else shape.symmetric_difference(p)
    return shape


def say(name, v):
    print(name, repr(float(v)))


def rgba(path):
    return np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    rings, p, segs, lrings, words = read(path)
    if mode == "decode":
        im = Image.open(words["picture"]).convert("RGBA")
        open(words["out"], "wb").write(im.tobytes())
        say("width", im.width)
        say("height", im.height)
    elif mode == "offset":
        shape = region(rings)
        r = p["r"]
        pts = [Point(s[0], s[1]) for s in segs] + [Point(s[2], s[3]) for s in segs]
        dev = max(abs(shape.exterior.distance(q) - abs(r)) for q in pts)
        say("maxdev", dev)
        say("outside", sum(1 for q in pts if not shape.contains(q)) / len(pts))
        grown = shape.buffer(r, join_style=1, resolution=256)
        path_line = unary_union([LineString([(s[0], s[1]), (s[2], s[3])]) for s in segs])
        ext = grown.exterior
        there = max(path_line.distance(ext.interpolate(k / 2000, normalized=True)) for k in range(2000))
        back = max(ext.distance(q) for q in pts)
        say("hausdorff", max(there, back))
    elif mode == "fill":
        shape = region(rings)
        sp, ang = p["spacing"], math.radians(p["angle"])
        minx, miny, maxx, maxy = shape.bounds
        d = (math.cos(ang), math.sin(ang))
        n = (-math.sin(ang), math.cos(ang))
        D = math.hypot(maxx - minx, maxy - miny)
        c = (0.5 * (minx + maxx), 0.5 * (miny + maxy))
        m = math.ceil(D / sp)
        expected = []
        for i in range(-m - 1, m + 2):
            mid = (c[0] + n[0] * i * sp, c[1] + n[1] * i * sp)
            ln = LineString([(mid[0] - d[0] * D, mid[1] - d[1] * D), (mid[0] + d[0] * D, mid[1] + d[1] * D)])
            cut = shape.intersection(ln)
            for g in getattr(cut, "geoms", [cut]):
                if g.geom_type == "LineString" and g.length > 1e-9:
                    expected.append(tuple(g.coords[0]) + tuple(g.coords[-1]))
        matched = 0
        for e in expected:
            for s in segs:
                fwd = max(abs(e[0] - s[0]), abs(e[1] - s[1]), abs(e[2] - s[2]), abs(e[3] - s[3]))
                back = max(abs(e[0] - s[2]), abs(e[1] - s[3]), abs(e[2] - s[0]), abs(e[3] - s[1]))
                if min(fwd, back) < 1e-6:
                    matched += 1
                    break
        say("expected", len(expected))
        say("matched", matched)
        say("got", len(segs))
    elif mode == "rings":
        # Each burnt ring is given to the level whose outline it lies nearest.
        shape = region(rings)
        sp = p["spacing"]
        levels = []
        while True:
            want = shape.buffer(-(0.5 + len(levels)) * sp, join_style=1, resolution=256)
            if want.is_empty or want.area < 1e-9:
                break
            parts = list(getattr(want, "geoms", [want]))
            levels.append((unary_union([g.boundary for g in parts]), sum(1 + len(g.interiors) for g in parts)))
        worst, seen, order_ok, last = 0.0, {}, 1, 0
        for _, pts in lrings:
            devs = [max(b.distance(Point(q)) for q in pts) for b, _ in levels]
            k = min(range(len(devs)), key=lambda i: devs[i])
            worst = max(worst, devs[k])
            seen[k] = seen.get(k, 0) + 1
            if k < last:
                order_ok = 0
            last = k
        say("levels", len(levels))
        say("burnt_levels", len(seen))
        say("ring_count_ok", 1 if all(seen.get(k, 0) == n for k, (_, n) in enumerate(levels)) else 0)
        say("ordered", order_ok)
        say("maxdev", worst)
    elif mode == "lpic":
        a = rgba(words["picture"])
        h_px, w_px = a.shape[0], a.shape[1]
        x0, y0, w, h, sp = p["x"], p["y"], p["w"], p["h"], p["spacing"]
        lo = min(max(min(p["minPower"], p["maxPower"]), 0), 100)
        hi = min(max(max(p["minPower"], p["maxPower"]), 0), 100)
        gamma = p["gamma"] if p["gamma"] > 0 else 1
        cols = max(1, int(math.floor(w / sp + 0.5)))
        rows = max(1, int(math.floor(h / sp + 0.5)))
        for r in range(rows):
            y = y0 + (r + 0.5) * h / rows
            for i in range(cols):
                x = x0 + (i + 0.5) * w / cols
                u, v = (x - x0) / w, (y - y0) / h
                col = min(max(int(u * w_px), 0), w_px - 1)
                row = min(max(int((1 - v) * h_px), 0), h_px - 1)
                R, G, B, A = a[row, col]
                al = A / 255
                bright = (0.299 * R + 0.587 * G + 0.114 * B) / 255 * al + (1 - al)
                dark = bright if p["invert"] else 1 - bright
                lvl = math.floor(dark ** gamma * (hi - lo) + lo + 0.5)
                say("L_%d_%d" % (r, i), lvl)
        say("cols", cols)
        say("rows", rows)
    elif mode == "photo":
        a = rgba(words["picture"])
        al = a[:, :, 3] / 255
        lum = (0.299 * a[:, :, 0] + 0.587 * a[:, :, 1] + 0.114 * a[:, :, 2]) / 255
        g = (al * lum + (1 - al)).astype(np.float32)
        r = int(math.floor(max(p["smoothing"], 0) + 0.5))
        if r > 0:
            g = box(box(g, r), r)
        lo, hi = 0.0, 1.0
        if p["autoLevels"]:
            bins = np.clip(np.trunc(g * np.float32(255)), 0, 255).astype(int)
            hist = np.bincount(bins.ravel(), minlength=256)
            thr = 1 if g.size < 200 else g.size // 100
            cum = np.cumsum(hist)
            lo = int(np.argmax(cum >= thr)) / 255 if cum[-1] >= thr else 0.0
            rc = np.cumsum(hist[::-1])
            hi = (255 - int(np.argmax(rc >= thr)) + 1) / 255 if rc[-1] >= thr else 1.0
            if hi - lo < 0.02:
                lo, hi = 0.0, 1.0
        b = min(max(p["brightness"], -100), 100) / 100
        c = min(max(p["contrast"], -99), 99)
        k = (100 + c) / (100 - c)
        gamma = p["gamma"] if p["gamma"] > 0 else 1
        m = np.clip((g.astype(np.float64) - lo) / (hi - lo) + b, 0, 1)
        q = np.clip((m - 0.5) * k + 0.5, 0, 1)
        f = (1 - q) ** gamma
        if p["invert"]:
            f = 1 - f
        f = f.astype(np.float32)
        for j in range(f.shape[0]):
            for i in range(f.shape[1]):
                say("f_%d_%d" % (j, i), f[j, i])
    elif mode == "blur":
        w, h, r = int(p["width"]), int(p["height"]), int(p["r"])
        g = np.array(p["values"], dtype=np.float32).reshape(h, w)
        out = box(g, r)
        for j in range(h):
            for i in range(w):
                say("b_%d_%d" % (j, i), out[j, i])


def box(g, r):
    h, w = g.shape
    rows = np.empty_like(g)
    for i in range(w):
        rows[:, i] = g[:, max(0, i - r):min(w, i + r + 1)].astype(np.float64).mean(axis=1)
    out = np.empty_like(g)
    for j in range(h):
        out[j, :] = rows[max(0, j - r):min(h, j + r + 1), :].astype(np.float64).mean(axis=0)
    return out


main()
