# The first point where each ray goes below a height grid, by numpy: the grid sampled bilinearly
# between cell centres (edge cells repeated), the ray walked in steps far finer than a cell, the
# crossing step then halved. Question file: a header line "w h ox oy cell zoffset", a line of the
# w*h heights row by row, then one ray a line "ox oy oz dx dy dz". Answer: "hit x y z" or "miss".
import sys

import numpy as np


def sample(grid, w, h, ox, oy, cell, x, y):
    fx = (x - ox) / cell - 0.5
    fy = (y - oy) / cell - 0.5
    fi = np.floor(fx)
    fj = np.floor(fy)
    a = fx - fi
    b = fy - fj
    i0 = np.clip(fi, 0, w - 1).astype(np.int64)
    i1 = np.clip(fi + 1, 0, w - 1).astype(np.int64)
    j0 = np.clip(fj, 0, h - 1).astype(np.int64)
    j1 = np.clip(fj + 1, 0, h - 1).astype(np.int64)
    h00, h10 = grid[j0, i0], grid[j0, i1]
    h01, h11 = grid[j1, i0], grid[j1, i1]
    return ((1 - a) * h01 + a * h11) * b + (1 - b) * ((1 - a) * h00 + a * h10)


def cast(grid, w, h, ox, oy, cell, zoff, o, d):
    lo, hi = float(grid.min()) + zoff, float(grid.max()) + zoff
    if abs(d[2]) < 1e-12:
        return None
    ta, tb = sorted(((lo - o[2]) / d[2], (hi - o[2]) / d[2]))
    ta = max(ta, 0.0)
    t = np.linspace(ta, tb, 20001)
    x, y, z = o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t
    inside = (x >= ox) & (x <= ox + w * cell) & (y >= oy) & (y <= oy + h * cell)
    above = z - (sample(grid, w, h, ox, oy, cell, x, y) + zoff)
    below = np.nonzero(inside & (above <= 0))[0]
    if len(below) == 0:
        return None
    k = below[0]
    if k == 0:
        a = b = t[0]
    else:
        a, b = t[k - 1], t[k]
    for _ in range(80):
        m = 0.5 * (a + b)
        zm = o[2] + d[2] * m
        fm = zm - (sample(grid, w, h, ox, oy, cell, o[0] + d[0] * m, o[1] + d[1] * m) + zoff)
        if fm > 0:
            a = m
        else:
            b = m
    return (o[0] + d[0] * b, o[1] + d[1] * b, o[2] + d[2] * b)


def main():
    lines = open(sys.argv[1]).read().split("\n")
    w, h, ox, oy, cell, zoff = lines[0].split()
    w, h = int(w), int(h)
    ox, oy, cell, zoff = float(ox), float(oy), float(cell), float(zoff)
    grid = np.array([float(v) for v in lines[1].split()]).reshape(h, w)
    out = []
    for line in lines[2:]:
        if not line.strip():
            continue
        v = [float(s) for s in line.split()]
        r = cast(grid, w, h, ox, oy, cell, zoff, v[:3], v[3:])
        out.append("miss" if r is None else "hit %.17g %.17g %.17g" % r)
    open(sys.argv[2], "w").write("\n".join(out) + "\n")


main()
