#!/usr/bin/python3
"""bench_panels_reduce's two frames of the Reduce Height preview in numpy, on the same 2000 x 2000
heights and mask: the bisection alone (30 peaks of field - (1 - k) base over the masked cells, then
the lowered field), and the mask-weighted Gaussian base of 20 and 21 cells (scipy's convolve1d with
the same kernel, edges repeated) followed by that bisection. Prints the best of five runs of each.

    /usr/bin/python3 bench/panels/reduce_numpy.py
"""
import math
import time

import numpy as np
from scipy.ndimage import convolve1d

N = 2000
i = np.arange(N)[None, :].astype(np.float64)
j = np.arange(N)[:, None].astype(np.float64)
field = (6 + 4 * np.sin(i * 0.003) * np.cos(j * 0.002) + 0.4 * np.sin(i * 0.21 + j * 0.13)).astype(np.float32)
inside = (np.arange(N)[None, :] * 3 + np.arange(N)[:, None] * 5) % 7 != 0
weights = inside.astype(np.float32)


def base_of(radius):
    n = max(1, math.ceil(radius))
    sigma = radius / 2
    k = np.exp(-np.arange(-n, n + 1, dtype=np.float64) ** 2 / (2 * sigma * sigma))
    k = (k / k.sum()).astype(np.float32)

    def blur(a):
        return convolve1d(convolve1d(a, k, axis=1, mode="nearest"), k, axis=0, mode="nearest")

    wh, w = blur(weights * field), blur(weights)
    return np.where(w > 1e-4, wh / np.where(w > 1e-4, w, 1), field).astype(np.float32)


def reduce(base, fraction):
    f = field.astype(np.float64)[inside]
    b = base.astype(np.float64)[inside]
    target = max(0.0, float(f.max())) * fraction
    lo, hi = 0.0, 1.0
    for _ in range(30):
        mid = (lo + hi) / 2
        if max(0.0, float((f - (1 - mid) * b).max())) > target:
            hi = mid
        else:
            lo = mid
    keep = (lo + hi) / 2
    out = np.maximum(field.astype(np.float64) - (1 - keep) * base.astype(np.float64), 0).astype(np.float32)
    return out, keep


def best(fn, runs=5):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


base20 = base_of(20.0)
t_bisect = best(lambda: reduce(base20, 0.61))
t_blur = best(lambda: reduce(base_of(21.0), 0.60))
print(f"new height only (bisection)   {t_bisect * 1000:8.1f} ms")
print(f"detail size moved (blur too)  {t_blur * 1000:8.1f} ms")
