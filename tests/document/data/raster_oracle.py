#!/usr/bin/python3
"""Reference pictures for the software rasteriser, written as raw bytes.

  area RINGS SIZE RULE OUT     exact covered area of every pixel square (shapely), one alpha byte
                               per pixel: RULE "evenodd" (symmetric difference of the rings) or
                               "nonzero" (faces of the rings' arrangement whose winding is not 0)
  nearest SIZE LEFT TOP WID HGT BW BH PIXELS OUT
                               a bitmap drawn over a rectangle by nearest-index sampling (numpy)
  shade GRID W H OX OY CELL SCALE X0 YTOP MINX MINY COL ROW R G B
                               prints the shaded stock colour bytes of one pixel (numpy)
  pixels PNG SIZE X Y R G B A TOL ...
                               decodes the picture with Pillow and checks its mode, size and pixels
RINGS: one ring per line, "x y x y ...".
"""
import sys

import numpy as np


def read_rings(path):
    rings = []
    for line in open(path):
        v = [float(t) for t in line.split()]
        if len(v) >= 4:
            rings.append(list(zip(v[0::2], v[1::2])))
    return rings


def winding(ring, px, py):
    w = 0
    n = len(ring)
    for i in range(n):
        (x0, y0), (x1, y1) = ring[i], ring[(i + 1) % n]
        if y0 <= py < y1 or y1 <= py < y0:
            x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            if x > px:
                w += 1 if y1 > y0 else -1
    return w


def region(rings, rule):
    from shapely.geometry import LineString, Polygon
    from shapely.ops import polygonize, unary_union
    if rule == "evenodd":
        out = Polygon()
        for r in rings:
            out = out.symmetric_difference(Polygon(r))
        return out
    # Non-zero: split the plane along every ring, keep the faces whose winding is not 0.
    noded = unary_union([LineString(r + [r[0]]) for r in rings])
    keep = []
    for f in polygonize(noded):
        p = f.representative_point()
        if sum(winding(r, p.x, p.y) for r in rings) != 0:
            keep.append(f)
    return unary_union(keep) if keep else Polygon()


def crossed_columns(strip, r, c0, c1):
    """The columns of row r whose pixel a boundary segment of the strip passes through (only those
    are cut), and the column borders an upright segment lies on. Segments along the row's own top
    and bottom edges cut no pixel."""
    cols, borders = set(), set()
    rings = []
    for poly in strip.geoms:
        rings += [poly.exterior] + list(poly.interiors)
    for ring in rings:
        coords = list(ring.coords)
        for (x0, y0), (x1, y1) in zip(coords, coords[1:]):
            if y0 == y1 and (y0 == r or y0 == r + 1):
                continue
            if x0 == x1 and x0 == np.floor(x0):
                borders.add(int(x0))
                continue
            lo, hi = min(x0, x1), max(x0, x1)
            cols.update(range(max(int(np.floor(lo)), c0), min(int(np.ceil(hi)), c1)))
    return cols, borders


def area(args):
    from shapely.geometry import MultiPolygon, Point, box
    from shapely.prepared import prep
    rings_path, size, rule, out = args[0], int(args[1]), args[2], args[3]
    reg = region(read_rings(rings_path), rule)
    alpha = np.zeros((size, size), dtype=np.uint8)
    if not reg.is_empty:
        minx, miny, maxx, maxy = reg.bounds
        c0, c1 = max(int(np.floor(minx)), 0), min(int(np.ceil(maxx)), size)
        r0, r1 = max(int(np.floor(miny)), 0), min(int(np.ceil(maxy)), size)
        for r in range(r0, r1):
            # One row strip first, so that each pixel meets a small piece of the region.
            strip = reg.intersection(box(c0, r, c1, r + 1))
            # Only the pieces with area count: lines and points the cut leaves cover nothing.
            parts = [g for g in getattr(strip, "geoms", [strip]) if g.geom_type == "Polygon" and not g.is_empty]
            if not parts:
                continue
            strip = MultiPolygon(parts)
            ps = prep(strip)
            cut, borders = crossed_columns(strip, r, c0, c1)
            for c in cut:
                a = strip.intersection(box(c, r, c + 1, r + 1)).area
                alpha[r, c] = int(np.floor(min(max(a, 0.0), 1.0) * 255 + 0.5))
            # Between the cut pixels and the borders no boundary passes: each run of pixels lies
            # wholly inside or wholly outside.
            start = c0
            for c in range(c0, c1 + 1):
                if c == c1 or c in cut or c in borders:
                    if start < c and ps.contains(Point(start + 0.5, r + 0.5)):
                        alpha[r, start:c] = 255
                    start = c + 1 if c in cut else c
    open(out, "wb").write(alpha.tobytes())


def nearest(args):
    size = int(args[0])
    left, top, wid, hgt = (float(v) for v in args[1:5])
    bw, bh = int(args[5]), int(args[6])
    src = np.frombuffer(open(args[7], "rb").read(), dtype=np.uint8).reshape(bh, bw, 4)
    out = np.zeros((size, size, 4), dtype=np.uint8)
    rows, cols = np.arange(size), np.arange(size)
    v = (rows + 0.5 - top) / hgt
    u = (cols + 0.5 - left) / wid
    rv, cv = (v >= 0) & (v < 1), (u >= 0) & (u < 1)
    sy, sx = np.floor(v * bh).astype(int), np.floor(u * bw).astype(int)
    for r in rows[rv]:
        out[r, cols[cv]] = src[sy[r], sx[cv]]
    open(args[8], "wb").write(out.tobytes())


def shade(args):
    grid = np.frombuffer(open(args[0], "rb").read(), dtype=np.float32).astype(np.float64)
    w, h = int(args[1]), int(args[2])
    grid = grid.reshape(h, w)
    ox, oy, cell, scale, x0, ytop, minx, miny = (float(v) for v in args[3:11])
    col, row = int(args[11]), int(args[12])
    mat = np.array([float(v) for v in args[13:16]])

    def sample(x, y):
        fx, fy = (x - ox) / cell - 0.5, (y - oy) / cell - 0.5
        i0, j0 = int(np.floor(fx)), int(np.floor(fy))
        tx, ty = fx - i0, fy - j0
        ci = lambda i: min(max(i, 0), w - 1)
        cj = lambda j: min(max(j, 0), h - 1)
        g = lambda i, j: grid[cj(j), ci(i)]
        return ((1 - tx) * (1 - ty) * g(i0, j0) + tx * (1 - ty) * g(i0 + 1, j0) +
                (1 - tx) * ty * g(i0, j0 + 1) + tx * ty * g(i0 + 1, j0 + 1))

    p = 1 / scale
    x = (col + 0.5 - x0) / scale + minx
    y = (ytop - (row + 0.5)) / scale + miny
    nx = -(sample(x + p, y) - sample(x - p, y)) / (2 * p) * 1.5
    ny = -(sample(x, y + p) - sample(x, y - p)) / (2 * p) * 1.5
    n = np.array([nx, ny, 1.0])
    n /= np.linalg.norm(n)
    d = n @ np.array([-0.451129236405377, 0.5513801778287941, 0.7017565899639197])
    s = (0.7 * max(d, 0) + 0.3) / 0.7912296129747437
    c = np.clip(mat * s, 0, 1)
    print(" ".join(str(int(np.floor(v * 255 + 0.5))) for v in c))


def pixels(args):
    from PIL import Image
    im = Image.open(args[0])
    im.load()
    size = int(args[1])
    if im.mode != "RGBA" or im.size != (size, size):
        print("picture is", im.mode, im.size)
        sys.exit(1)
    v = [int(t) for t in args[2:]]
    for i in range(0, len(v), 7):
        x, y, want, tol = v[i], v[i + 1], v[i + 2:i + 6], v[i + 6]
        got = im.getpixel((x, y))
        if any(abs(a - b) > tol for a, b in zip(got, want)):
            print("pixel", x, y, "is", got, "not", tuple(want))
            sys.exit(1)


if __name__ == "__main__":
    {"area": area, "nearest": nearest, "shade": shade, "pixels": pixels}[sys.argv[1]](sys.argv[2:])
