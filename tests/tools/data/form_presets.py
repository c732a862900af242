#!/usr/bin/python3
"""The Form Tool Designer's preset half-sections worked out with numpy from their written rules.

Run: /usr/bin/python3 form_presets.py profile CASES   (the preset tests write CASES and run this)

Each line of CASES is "name kind diameter second neckDiameter angleDeg". Printed for each case:
"name.n N" (the number of points) and "name.i.r" / "name.i.z" for point i, after the section is
normalised (radii at least 0, lowest z at 0, a point within 1e-6 of the one kept before it dropped,
reversed when it starts higher than it ends).
"""
import math
import sys

import numpy as np


def at_least(v, low):
    return v if v >= low else low  # NaN too


def preset(kind, diameter, second, neck, angle):
    R = at_least(diameter / 2, 0.1)
    h = at_least(second, 0.1)
    n = neck / 2
    n = 0.0 if not n >= 0 else min(n, R)
    if kind == 2:
        a = min(max(angle, 1.0), 60.0) if angle == angle else 1.0
        return [(0, 0), (R, 0), (max(n, R - h * math.tan(math.radians(a))), h)]
    if kind == 3:
        pts, z = [(0, 0)], 0.0
        for i in range(1, 32):
            phi = i * math.pi / 32 - math.pi / 2
            u = R * math.cos(phi)
            if phi > 0 and n >= u:
                break
            z = h / 2 + (h / 2) * math.sin(phi)
            pts.append((u, z))
        pts.append((n, min(h, z + 0.01)))
        return pts
    if kind == 4:
        o, t = max(0.15 * R, 0.5), min(0.9 * R, 0.5 * h)
        pts = [(0, 0), (R, 0), (R, o)]
        for v in range(1, 16):
            phi = v * math.pi / 16 - math.pi / 2
            pts.append((R - t * math.cos(phi), o + t + t * math.sin(phi)))
        return pts + [(R, o + 2 * t), (R, 2 * o + 2 * t), (n, 2 * o + 2 * t)]
    if kind == 5:
        rho = min(0.95 * R, h)
        pts = [(0, 0), (R - rho, 0)]
        for k in range(1, 13):
            phi = k * (math.pi / 2) / 12
            pts.append((R - rho * math.cos(phi), rho * math.sin(phi)))
        return pts + [(R, max(0.3 * R, 1) + rho)]
    return [(0, 0), (R, 0), (R, h), (n, h)]


def normalise(pts):
    p = np.array(pts, dtype=float)
    p[:, 0] = np.maximum(p[:, 0], 0)
    p[:, 1] -= np.nanmin(p[:, 1])
    kept = []
    for q in p:
        if kept and np.hypot(*(q - kept[-1])) <= 1e-6:
            continue
        kept.append(q)
    if len(kept) >= 2 and kept[0][1] - kept[-1][1] > 1e-9:
        kept.reverse()
    return kept


def main():
    _, mode, path = sys.argv
    assert mode == "profile"
    for line in open(path):
        f = line.split()
        if not f:
            continue
        name, kind = f[0], int(f[1])
        diameter, second, neck, angle = map(float, f[2:6])
        pts = normalise(preset(kind, diameter, second, neck, angle))
        print(f"{name}.n {len(pts)}")
        for i, (r, z) in enumerate(pts):
            print(f"{name}.{i}.r {r!r}")
            print(f"{name}.{i}.z {z!r}")


main()
