#!/usr/bin/python3
"""BM_DrapeRaster of bench_actions in numpy and scipy: the same 2000 x 2000 surface of 0.25 mm
cells and the same zigzag raster of 1,000,000 half-millimetre cuts at z -1, draped with offset 0.5.
Each cut is split into ceil(length / max(2 cells, 0.25 mm)) pieces, every piece end sampled with
scipy.ndimage.map_coordinates (order 1, edges repeated, cell centres at half cells), as
drapeToolpath samples the grid. Prints the best time, moves per second and the sum of the draped Z
that the benchmark prints too.

    /usr/bin/python3 bench/actions/drape_scipy.py
"""
import time

import numpy as np
from scipy import ndimage

CELLS, CELL = 2000, 0.25
ROWS, PER_ROW = 1000, 1000
OFFSET = 0.5

i = np.arange(CELLS)[None, :]
j = np.arange(CELLS)[:, None]
grid = (-2 + np.sin(i * 0.01) + np.cos(j * 0.013) + ((i * 7 + j * 3) % 17) * 0.05).astype(np.float32)
grid = grid.astype(np.float64)

k = np.arange(1, PER_ROW + 1)
r = np.arange(ROWS)[:, None]
xs = np.where(r % 2 == 0, k[None, :], PER_ROW - k[None, :]) * 0.5
ys = np.broadcast_to(r * 0.5, xs.shape)
end_x, end_y = xs.ravel(), ys.ravel().copy()
end_z = np.full(end_x.shape, -1.0)
home = np.array([0.0, 0.0, -1.0])


def drape():
    sx = np.concatenate(([home[0]], end_x[:-1]))
    sy = np.concatenate(([home[1]], end_y[:-1]))
    sz = np.concatenate(([home[2]], end_z[:-1]))
    step = max(2 * CELL, 0.25)
    pieces = np.maximum(1, np.ceil(np.hypot(end_x - sx, end_y - sy) / step)).astype(np.int64)
    owner = np.repeat(np.arange(len(pieces)), pieces)
    first = np.cumsum(pieces) - pieces
    t = (np.arange(len(owner)) - first[owner] + 1) / pieces[owner]
    px = sx[owner] + t * (end_x - sx)[owner]
    py = sy[owner] + t * (end_y - sy)[owner]
    last = t == 1
    px[last] = end_x[owner[last]]
    py[last] = end_y[owner[last]]
    h = ndimage.map_coordinates(grid, [py / CELL - 0.5, px / CELL - 0.5], order=1, mode="nearest",
                                output=np.float64)
    return h - OFFSET + sz[owner] + (end_z - sz)[owner] * t


times = []
for _ in range(5):
    t0 = time.perf_counter()
    z = drape()
    times.append(time.perf_counter() - t0)
best = min(times)
print("best %.1f ms, %.3g moves/s, out %d, zsum %.6f" % (best * 1000, len(end_x) / best, len(z), z.sum()))
