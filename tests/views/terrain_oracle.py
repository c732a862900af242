#!/usr/bin/python3
"""Reference of the height-field terrain, evaluated in numpy from the rules the renderer follows.

Usage: terrain_oracle.py MODE QUESTION; the answers are "name value" lines.
  scale: lines "ppm name ortho tx ty tz distance yaw pitch fov viewHeight x y z" give the screen
         pixels per mm at the point; lines "box name m0..m15 x0 y0 z0 x1 y1 z1" whether the box
         (column-major float matrix) lies at least partly inside the clip volume (1 or 0).
  normals: a grid "grid cols rows cell" then one line of cols*rows heights (row by row); answers
         "n.x.y.k v": the 10-bit normal component k of cell (x, y).
  classes: "grid cols rows" + heights, then "class lo hi flat"; answers "c.bx.by.k" for the error
         codes k = 0..2 and the mixed flag k = 3 of each 8 x 8 block.
  depths: "grid cols rows cell ox oy" + heights, "vp m0..m15", "view w h", then "probe name px py";
         answers "name depth": the window depth where the ray through the pixel centre first meets
         the grid's triangles (two a cell, the diagonal from its first corner), or 1 for none.
"""
import sys

import numpy as np


def read_grid(lines, it):
    head = next(it).split()
    cols, rows = int(head[1]), int(head[2])
    extra = [float(v) for v in head[3:]]
    h = np.array([float(v) for v in next(it).split()], dtype=np.float64).reshape(rows, cols)
    return h, extra


def camera_eye_forward(target, distance, yaw, pitch):
    cp = np.cos(pitch)
    eye = target + np.array([cp * np.sin(yaw), -cp * np.cos(yaw), np.sin(pitch)]) * distance
    f = target - eye
    return eye, f / np.linalg.norm(f)


def scale(it):
    for line in it:
        f = line.split()
        if not f:
            continue
        if f[0] == "ppm":
            name = f[1]
            ortho = int(f[2])
            tx, ty, tz, distance, yaw, pitch, fov, vh, x, y, z = map(float, f[3:14])
            t = np.tan(fov / 2)
            if ortho:
                den = 2 * distance * t
            else:
                eye, fw = camera_eye_forward(np.array([tx, ty, tz]), distance, yaw, pitch)
                depth = np.dot(np.array([x, y, z]) - eye, fw)
                den = (2e-6 if (depth <= 1e-6 or np.isnan(depth)) else 2 * depth) * t
            print(name, repr(1e9 if den <= 1e-9 else vh / den))
        elif f[0] == "box":
            name = f[1]
            m = np.array([float(v) for v in f[2:18]], dtype=np.float32).astype(np.float64).reshape(4, 4).T
            x0, y0, z0, x1, y1, z1 = map(float, f[18:24])
            corners = np.array([[x, y, z, 1.0] for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)])
            c = corners @ m.T
            w = c[:, 3]
            outside = any(np.all(t) for t in (c[:, 0] < -w, c[:, 0] > w, c[:, 1] < -w, c[:, 1] > w,
                                              c[:, 2] < -w, c[:, 2] > w))
            print(name, 0 if outside else 1)


def height_at(h, x, y):
    rows, cols = h.shape
    return h[np.clip(y, 0, rows - 1), np.clip(x, 0, cols - 1)]


def normals(it):
    h, (cell,) = read_grid(None, it)
    h = h.astype(np.float32).astype(np.float64)
    rows, cols = h.shape
    ii, jj = np.meshgrid(np.arange(-3, 4), np.arange(-3, 4))
    for y in range(rows):
        for x in range(cols):
            z = lambda dx, dy: height_at(h, x + dx, y + dy)
            g = np.array([(z(1, 0) - z(-1, 0)) * 2 + (z(1, 1) - z(-1, 1)) + (z(1, -1) - z(-1, -1)),
                          (z(0, 1) - z(0, -1)) * 2 + (z(-1, 1) - z(-1, -1)) + (z(1, 1) - z(1, -1))]) / (8 * cell)
            if np.linalg.norm(g) > 1.5:
                win = height_at(h, x + ii, y + jj)
                g = np.array([np.sum(win * ii), np.sum(win * jj)]) / (196 * cell)
            n = np.array([-g[0], -g[1], 1.0])
            n /= np.linalg.norm(n)
            for k in range(3):
                print(f"n.{x}.{y}.{k}", np.floor(n[k] * 511 + 0.5) + 512)


def classes(it):
    h, _ = read_grid(None, it)
    h = h.astype(np.float32).astype(np.float64)
    f = next(it).split()
    lo, hi, flat = float(np.float32(f[1])), float(np.float32(f[2])), int(f[3])
    rows, cols = h.shape
    bx_n = 1 if cols - 2 < 8 else (cols - 2) // 8 + 1
    by_n = 1 if rows - 2 < 8 else (rows - 2) // 8 + 1
    lim = np.array([cols - 1, rows - 1])
    in_class = (h >= lo) & (h <= hi)
    raw = np.where(in_class, hi, h) if flat else h

    def code(e):
        if e <= 0:
            return 0
        return int(np.clip(np.ceil(np.log2(e / 1e-5) * 8) + 1, 1, 254))

    for by in range(by_n):
        for bx in range(bx_n):
            o = np.array([bx * 8, by * 8])
            ks = [np.minimum(o + [i, j], lim) for j in range(9) for i in range(9)]
            inside = sum(in_class[k[1], k[0]] for k in ks)
            mixed = 0 < inside < len(ks)
            for li, s in enumerate((2, 4, 8)):
                err = 0.0
                for qy in range(0, 8, s):
                    for qx in range(0, 8, s):
                        p0 = np.minimum(o + [qx, qy], lim)
                        p1 = np.minimum(o + [qx + s, qy + s], lim)
                        d = p1 - p0
                        if d[0] == 0 and d[1] == 0:
                            continue
                        h00, h10 = raw[p0[1], p0[0]], raw[p0[1], p1[0]]
                        h01, h11 = raw[p1[1], p0[0]], raw[p1[1], p1[0]]
                        for j in range(d[1] + 1):
                            for i in range(d[0] + 1):
                                u = i / d[0] if d[0] else 0.0
                                v = j / d[1] if d[1] else 0.0
                                m = h00 + v * (h01 - h00) + u * (h11 - h01) if v >= u else h00 + u * (h10 - h00) + v * (h11 - h10)
                                err = max(err, abs(raw[p0[1] + j, p0[0] + i] - m))
                print(f"c.{bx}.{by}.{li}", code(err))
            print(f"c.{bx}.{by}.3", 1 if mixed else 0)


def ray_triangle(o, d, a, b, c):
    e1, e2 = b - a, c - a
    p = np.cross(d, e2)
    det = np.dot(e1, p)
    if abs(det) < 1e-15:
        return None
    inv = 1.0 / det
    s = o - a
    u = np.dot(s, p) * inv
    if u < -1e-9 or u > 1 + 1e-9:
        return None
    q = np.cross(s, e1)
    v = np.dot(d, q) * inv
    if v < -1e-9 or u + v > 1 + 1e-9:
        return None
    t = np.dot(e2, q) * inv
    return t if t > 0 else None


def depths(it):
    h, (cell, ox, oy) = read_grid(None, it)
    h = h.astype(np.float32).astype(np.float64)
    rows, cols = h.shape
    m = np.array([float(v) for v in next(it).split()[1:17]], dtype=np.float32).astype(np.float64).reshape(4, 4).T
    inv = np.linalg.inv(m)
    f = next(it).split()
    w, hgt = float(f[1]), float(f[2])

    def vertex(x, y):
        return np.array([ox + (x + 0.5) * cell, oy + (y + 0.5) * cell, h[y, x]])

    for line in it:
        f = line.split()
        if not f:
            continue
        name, px, py = f[1], float(f[2]), float(f[3])
        ndc = np.array([(px + 0.5) / w * 2 - 1, (py + 0.5) / hgt * 2 - 1])
        a = inv @ np.array([ndc[0], ndc[1], -1.0, 1.0])
        b = inv @ np.array([ndc[0], ndc[1], 1.0, 1.0])
        a, b = a[:3] / a[3], b[:3] / b[3]
        d = b - a
        best = None
        for y in range(rows - 1):
            for x in range(cols - 1):
                v00, v10, v01, v11 = vertex(x, y), vertex(x + 1, y), vertex(x, y + 1), vertex(x + 1, y + 1)
                for tri in ((v00, v01, v11), (v00, v10, v11)):
                    t = ray_triangle(a, d, *tri)
                    if t is not None and (best is None or t < best):
                        best = t
        if best is None:
            print(name, 1.0)
            continue
        p = a + best * d
        c = m @ np.array([p[0], p[1], p[2], 1.0])
        print(name, repr(0.5 * c[2] / c[3] + 0.5))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    it = iter(open(path).read().splitlines())
    {"scale": scale, "normals": normals, "classes": classes, "depths": depths}[mode](it)


if __name__ == "__main__":
    main()
