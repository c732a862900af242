#!/usr/bin/python3
"""Makes fit_inputs.txt: the point runs that the curve-fitting tests fit and then measure.

Run: /usr/bin/python3 gen_fit_inputs.py > fit_inputs.txt

One shape a line: name, 1 for a closed run or 0 for an open one, the point count, then x y pairs
in millimetres with six decimals. Noise is uniform and seeded, so the file is the same every run.
"""
import math
import random

rng = random.Random(20261213)


def densify(corners, step, closed):
    pts = []
    n = len(corners)
    for i in range(n if closed else n - 1):
        (x0, y0), (x1, y1) = corners[i], corners[(i + 1) % n]
        k = max(1, math.ceil(math.hypot(x1 - x0, y1 - y0) / step))
        pts += [(x0 + (x1 - x0) * j / k, y0 + (y1 - y0) * j / k) for j in range(k)]
    if not closed:
        pts.append(corners[-1])
    return pts


def noisy_circle():
    n, r, a = 800, 20.0, 0.02
    return [((r + rng.uniform(-a, a)) * math.cos(2 * math.pi * i / n) + 50,
             (r + rng.uniform(-a, a)) * math.sin(2 * math.pi * i / n) + 40) for i in range(n)]


def noisy_ellipse():
    n = 600
    return [(30 * math.cos(2 * math.pi * i / n) + rng.uniform(-0.01, 0.01),
             12 * math.sin(2 * math.pi * i / n) + rng.uniform(-0.01, 0.01)) for i in range(n)]


def star():
    corners = []
    for i in range(10):
        r = 25 if i % 2 == 0 else 10
        a = math.pi / 2 + i * math.pi / 5
        corners.append((r * math.cos(a), r * math.sin(a)))
    return densify(corners, 0.25, True)


def shallow_polygon():
    corners = [(30 * math.cos(2 * math.pi * i / 24), 30 * math.sin(2 * math.pi * i / 24)) for i in range(24)]
    return densify(corners, 0.25, True)


def mixed_outline():
    # Right angles, one acute corner and a run of 10-degree bends.
    corners = [(0, 0), (40, 0), (40, 20)]
    x, y, a = 40.0, 20.0, math.pi / 2
    for _ in range(6):
        a += math.radians(10)
        x, y = x + 4 * math.cos(a), y + 4 * math.sin(a)
        corners.append((x, y))
    corners += [(5, 35), (15, 12)]
    return densify(corners, 0.2, True)


def spiral():
    pts = []
    n = 1200
    for i in range(n + 1):
        t = 6 * math.pi * i / n
        r = 2 + 0.8 * t
        pts.append((r * math.cos(t), r * math.sin(t)))
    return pts


def zigzag():
    corners = [(0, 0), (10, 8), (20, 0), (30, 8), (32, 0), (50, 3)]
    return densify(corners, 0.2, False)


def noisy_wave():
    n = 700
    return [(i * 0.1, 5 * math.sin(i * 0.1 / 7) + rng.uniform(-0.005, 0.005)) for i in range(n)]


shapes = [
    ("noisy_circle", 1, noisy_circle()),
    ("noisy_ellipse", 1, noisy_ellipse()),
    ("star", 1, star()),
    ("shallow_polygon", 1, shallow_polygon()),
    ("mixed_outline", 1, mixed_outline()),
    ("spiral", 0, spiral()),
    ("zigzag", 0, zigzag()),
    ("noisy_wave", 0, noisy_wave()),
]
for name, closed, pts in shapes:
    print(name, closed, len(pts), " ".join("%.6f %.6f" % p for p in pts))
