#!/usr/bin/python3
"""The composite of bench_relief's BM_UpdateComposite in numpy, on the same 20 components, for
comparison: one vectorised combine per component over its on-lattice window.

    /usr/bin/python3 bench/relief/composite_numpy.py

Every component lands at placedZ 0 (one sheet: building-up components hang from the plane by their
own height; Subtract and Multiply are placed at 0), so the combine is the whole rebuild.
"""
import time

import numpy as np

N = 2000


def component(k):
    w, h = 700 + 13 * k, 600 + 11 * k
    i = np.arange(w)[None, :]
    j = np.arange(h)[:, None]
    heights = ((np.sin(i * 0.01 * (k + 1)) + np.cos(j * 0.013)) * 0.5 + 1 + k * 0.01).astype(np.float32)
    mask = ((i * 7 + j * 3 + k) % 256).astype(np.uint8)
    return k % 5, 50 + 61 * k, 40 + 53 * k, heights, mask


def composite(comps):
    d = np.zeros((N, N), np.float32)
    for mode, cx, cy, f, m in comps:
        h, w = f.shape
        i0, j0 = max(0, -cx), max(0, -cy)
        i1, j1 = min(w, N - cx), min(h, N - cy)
        if i1 <= i0 or j1 <= j0:
            continue
        v = f[j0:j1, i0:i1]
        keep = m[j0:j1, i0:i1] != 0
        win = d[cy + j0:cy + j1, cx + i0:cx + i1]
        if mode == 0:
            new = win + v
        elif mode == 1:
            new = win - v
        elif mode == 2:
            new = np.where(~np.isnan(v) & ((v > win) | np.isnan(win)), v, win)
        elif mode == 3:
            new = np.where(~np.isnan(v) & ((v < win) | np.isnan(win)), v, win)
        else:
            new = v * win
        win[...] = np.where(keep, new, win)
    return d


def main():
    comps = [component(k) for k in range(20)]
    d = composite(comps)
    runs = []
    for _ in range(10):
        t = time.perf_counter()
        composite(comps)
        runs.append(time.perf_counter() - t)
    print(f"numpy composite: {min(runs) * 1000:.1f} ms (best of 10), median {sorted(runs)[5] * 1000:.1f} ms")
    print(f"checksum {float(d.astype(np.float64).sum()):.6g}")


if __name__ == "__main__":
    main()
