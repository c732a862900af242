#!/usr/bin/python3
"""BM_FadeDragFrame and BM_TiltDragFrame of bench_tiltfade in numpy: four 1200 x 1200 cell domes at
cells (0, 0), (800, 0), (0, 800) and (800, 800) of a 2000 x 2000 lattice of 0.25 mm cells, faded or
tilted by 60 % along the eased ramp from (250, 250) to (250, -10). Tilt shares one removal map
between the components, as the program does; both also find each component's largest ramp share,
which sets its base height. Prints the best time of a frame and the sum of the new heights that the
benchmark prints too.

    /usr/bin/python3 bench/actions/tiltfade_numpy.py
"""
import time

import numpy as np

LATTICE, SIDE, OFFSET, CELL = 2000, 1200, 800, 0.25
AMOUNT = 0.6
START, END = (250.0, 250.0), (250.0, -10.0)

jj, ii = np.mgrid[0:SIDE, 0:SIDE]
u = (ii + 0.5) / SIDE - 0.5
v = (jj + 0.5) / SIDE - 0.5
dome = (5 * np.maximum(0.1, 1 - 2 * (u * u + v * v)) + 0.2 * np.sin(ii * 0.05) * np.cos(jj * 0.07)).astype(np.float32)
corners = [((k % 2) * OFFSET, (k // 2) * OFFSET) for k in range(4)]
peak = float(dome.max())


def ramp(cx, cy, end):
    px = (cx + 0.5 + ii) * CELL
    py = (cy + 0.5 + jj) * CELL
    ex, ey = end[0] - START[0], end[1] - START[1]
    t = np.clip(((px - START[0]) * ex + (py - START[1]) * ey) / (ex * ex + ey * ey), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def fade(end):
    out = []
    for cx, cy in corners:
        w = ramp(cx, cy, end)
        _ = w.max()
        out.append(((1 - w * AMOUNT) * dome).astype(np.float32))
    return out


def tilt(end):
    depth = peak * AMOUNT
    removal = np.zeros((LATTICE, LATTICE), dtype=np.float32)
    out = []
    for cx, cy in corners:
        w = ramp(cx, cy, end)
        _ = w.max()
        region = removal[cy:cy + SIDE, cx:cx + SIDE]
        f = w * depth - region
        e = dome.astype(np.float64)
        act = (e > 0) & (f > 0)
        kept = np.where(act, np.maximum(e - f, 0.0), e)
        region += np.where(act, e - kept, 0.0).astype(np.float32)
        out.append(kept.astype(np.float32))
    return out


for name, run in (("fade", fade), ("tilt", tilt)):
    best = float("inf")
    for frame in range(10):
        end = (END[0], END[1] - 0.1 * frame)
        t0 = time.perf_counter()
        run(end)
        best = min(best, time.perf_counter() - t0)
    total = sum(float(f.astype(np.float64).sum()) for f in run(END))
    print(f"{name}: {best * 1000:.1f} ms per frame, height sum {total:.6g}")
