#!/usr/bin/python3
"""Reference of the simulated stock, evaluated in numpy from the cutter outlines and the pattern
rules, by brute force rather than the closed forms the GPU program uses.

Usage: stock_oracle.py MODE QUESTION OUT; OUT receives little-endian float32 values, row by row.
  carve: "grid cols rows ox oy cell ztop", "tool kind r tipr half corner", optionally
         "table n h0 .. h(n-1)" (a form cutter's lowest height at radii i r / (n - 1)); for an
         undercutting cutter (kind 6) also "full rfull n ..." (its whole outline), "open n ..." (the
         top of its lowest solid part) and "openmax v", used whole on plunges and where that top
         reaches the stock top, the part reachable from above elsewhere; then lines
         "move x0 y0 z0 x1 y1 z1". Each move is sampled every cell / 8 along its path and every 0.001 mm in z; every cell
         keeps the lowest height any sample of the cutter reaches over its centre, at most ztop.
  pattern: "grid cols rows cell offx offy", "skin pattern r g b ring contrast amount slate":
         the texel colours (r, g, b as 0..255 floats).
  bilinear: "src w h" + one line of w*h values, "dst cols rows": the resampled grid.
"""
import sys

import numpy as np


def profile(tool, d):
    kind, r, tipr, half, corner, table = tool
    inside = d <= r + 1e-12
    d = np.minimum(d, r)
    if kind == 0:
        h = np.zeros_like(d)
    elif kind == 1:
        h = r - np.sqrt(np.maximum(0, r * r - d * d))
    elif kind == 2:
        h = np.where(d <= tipr, 0, (d - tipr) / max(np.tan(half), 1e-6))
    elif kind == 3:
        rt = tipr * np.cos(half)
        ball = tipr - np.sqrt(np.maximum(0, tipr * tipr - d * d))
        cone = tipr * (1 - np.sin(half)) + (d - rt) / max(np.tan(half), 1e-6)
        h = np.where(d <= rt, ball, cone)
    elif kind == 4:
        c = min(corner, r)
        e = d - (r - c)
        h = np.where(d <= r - c, 0, c - np.sqrt(np.maximum(0, c * c - e * e)))
    else:
        radii = np.arange(len(table)) * r / (len(table) - 1)
        h = np.interp(d, radii, table)
    return np.where(inside, h, np.inf)


def undercut_profile(tool, d, z, vertical, ztop):
    r, core, rfull, full, open_, openmax = tool
    x = np.minimum(d, rfull) / rfull * 63
    i = np.clip(np.floor(x), 0, 62).astype(int)
    fullv = full[i] + (full[i + 1] - full[i]) * (x - i)
    inside = d <= rfull + 1e-12
    if vertical:
        return np.where(inside, fullv, np.inf)
    corev = np.interp(np.minimum(d, r), np.arange(64) * r / 63, core)
    if z is None:
        return np.where(d <= r + 1e-12, corev, np.inf)
    reaches = z + np.minimum(open_[i], open_[i + 1]) >= ztop - 1e-3
    res = np.where(d > r, np.where(reaches, fullv, np.inf), np.where(reaches, np.minimum(corev, fullv), corev))
    return np.where(inside, res, np.inf)


def carve(lines, out):
    tool = None
    table = None
    full = None
    moves = []
    for line in lines:
        f = line.split()
        if not f:
            continue
        if f[0] == "grid":
            cols, rows = int(f[1]), int(f[2])
            ox, oy, cell, ztop = map(float, f[3:7])
        elif f[0] == "tool":
            tool = [int(f[1])] + [float(v) for v in f[2:6]]
        elif f[0] == "table":
            table = np.array([float(v) for v in f[2:]])
        elif f[0] == "full":
            rfull = float(f[1])
            full = np.array([float(v) for v in f[3:]])
        elif f[0] == "open":
            open_ = np.array([float(v) for v in f[2:]])
        elif f[0] == "openmax":
            openmax = float(f[1])
        elif f[0] == "move":
            moves.append([float(v) for v in f[1:7]])
    undercut = tool[0] == 6
    tool = tuple(tool + [table])
    r = tool[1]
    if undercut:
        under = (r, table, rfull, full, open_, openmax)
        r = rfull
    heights = np.full((rows, cols), ztop)
    xs = ox + (np.arange(cols) + 0.5) * cell
    ys = oy + (np.arange(rows) + 0.5) * cell
    for x0, y0, z0, x1, y1, z1 in moves:
        length = np.hypot(x1 - x0, y1 - y0)
        n = max(2, int(np.ceil(max(length / (cell / 8), abs(z1 - z0) / 1e-3))) + 1)
        c0 = max(0, int(np.floor((min(x0, x1) - r - ox) / cell)) - 1)
        c1 = min(cols, int(np.ceil((max(x0, x1) + r - ox) / cell)) + 2)
        r0 = max(0, int(np.floor((min(y0, y1) - r - oy) / cell)) - 1)
        r1 = min(rows, int(np.ceil((max(y0, y1) + r - oy) / cell)) + 2)
        if c0 >= c1 or r0 >= r1:
            continue
        gx, gy = np.meshgrid(xs[c0:c1], ys[r0:r1])
        best = heights[r0:r1, c0:c1].copy()
        vertical = length * length < 1e-12
        wide = undercut and not vertical and max(z0, z1) + openmax >= ztop - 1e-3
        for t in np.linspace(0, 1, n):
            cx, cy, cz = x0 + t * (x1 - x0), y0 + t * (y1 - y0), z0 + t * (z1 - z0)
            d = np.hypot(gx - cx, gy - cy)
            if undercut:
                h = undercut_profile(under, d, cz if wide else None, vertical, ztop)
            else:
                h = profile(tool, d)
            best = np.minimum(best, cz + h)
        heights[r0:r1, c0:c1] = best
    heights.astype("<f4").tofile(out)


def hash_noise(x, y):
    x = np.asarray(x, dtype=np.int64).astype(np.uint32)
    y = np.asarray(y, dtype=np.int64).astype(np.uint32)
    h = x * np.uint32(374761393) + y * np.uint32(668265263)
    h = (h ^ (h >> np.uint32(13))) * np.uint32(1274126177)
    h = h ^ (h >> np.uint32(16))
    return (h & np.uint32(65535)).astype(np.float64) / 65535


def smooth_noise(x, y):
    xf, yf = np.floor(x), np.floor(y)
    tx, ty = x - xf, y - yf
    sx, sy = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    xi, yi = xf.astype(np.int64), yf.astype(np.int64)
    a, b = hash_noise(xi, yi), hash_noise(xi + 1, yi)
    c, d = hash_noise(xi, yi + 1), hash_noise(xi + 1, yi + 1)
    top = a + (b - a) * sx
    bottom = c + (d - c) * sx
    return top + (bottom - top) * sy


def shade(kind, wx, wy, ring_spacing, contrast, amount, slate):
    if kind == 0:
        warp = smooth_noise(0.02 * wx, 0.08 * wy) * 12 + smooth_noise(0.07 * wx, 0.3 * wy) * 2
        g = (0.15 * wy + warp) / ring_spacing
        ring = 0.5 + 0.5 * np.sin(2 * np.pi * g)
        fine = 0.5 * smooth_noise(0.9 * wx, 0.15 * wy)
        return (1 - contrast) + contrast * (0.7 * ring + 0.3 * fine) + 0.04
    if kind == 1:
        return 1 - 0.5 * amount + amount * smooth_noise(1.3 * wx, 1.3 * wy)
    if kind == 2:
        a = smooth_noise(2.2 * wx, 2.2 * wy)
        b = smooth_noise(0.6 * wx + 7, 0.6 * wy + 3)
        fleck = hash_noise(np.floor(3 * wx), np.floor(3 * wy))
        dark = np.where(fleck < 0.12, -0.35, np.where(fleck > 0.94, 0.3, 0.0))
        return 0.78 + 0.22 * (0.6 * a + 0.4 * b) + dark * slate
    if kind == 3:
        warp = 6 * smooth_noise(0.05 * wx, 0.05 * wy) + 1.5 * smooth_noise(0.2 * wx, 0.2 * wy)
        v = np.abs(np.sin(2 * (0.08 * wx + 0.05 * wy + warp)))
        vein = np.maximum(v, 1e-6) ** 14
        cloud = smooth_noise(0.15 * wx, 0.15 * wy)
        return 1 - 0.45 * vein - 0.06 * cloud
    streak = smooth_noise(0.4 * wx, 9 * wy)
    broad = smooth_noise(0.05 * wx, 0.6 * wy)
    return 0.86 + 0.1 * streak + 0.08 * broad


def pattern(lines, out):
    for line in lines:
        f = line.split()
        if f and f[0] == "grid":
            cols, rows = int(f[1]), int(f[2])
            cell, offx, offy = map(float, f[3:6])
        elif f and f[0] == "skin":
            kind = int(f[1])
            base = np.array([float(v) for v in f[2:5]])
            params = [float(v) for v in f[5:9]]
    tx, ty = np.meshgrid(np.arange(cols), np.arange(rows))
    s = shade(kind, tx * cell + offx, ty * cell + offy, *params)
    rgb = np.clip(base[None, None, :] * s[:, :, None], 0, 1) * 255
    rgb.astype("<f4").tofile(out)


def bilinear(lines, out):
    it = iter(lines)
    f = next(it).split()
    w, h = int(f[1]), int(f[2])
    v = np.array([float(x) for x in next(it).split()]).reshape(h, w)
    f = next(it).split()
    cols, rows = int(f[1]), int(f[2])
    sx = (np.arange(cols) + 0.5) / cols * w - 0.5
    sy = (np.arange(rows) + 0.5) / rows * h - 0.5
    x0 = np.clip(np.floor(sx), 0, w - 1).astype(int)
    y0 = np.clip(np.floor(sy), 0, h - 1).astype(int)
    x1, y1 = np.minimum(x0 + 1, w - 1), np.minimum(y0 + 1, h - 1)
    fx, fy = np.clip(sx - x0, 0, 1), np.clip(sy - y0, 0, 1)
    fx, fy = fx[None, :], fy[:, None]
    top = v[y0][:, x0] * (1 - fx) + v[y0][:, x1] * fx
    bottom = v[y1][:, x0] * (1 - fx) + v[y1][:, x1] * fx
    (top * (1 - fy) + bottom * fy).astype("<f4").tofile(out)


if __name__ == "__main__":
    mode, question, out = sys.argv[1:4]
    with open(question) as fh:
        lines = fh.read().splitlines()
    {"carve": carve, "pattern": pattern, "bilinear": bilinear}[mode](lines, out)
