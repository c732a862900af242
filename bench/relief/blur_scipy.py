#!/usr/bin/python3
"""BM_BlurMaskedRadius8 of bench_relief in scipy, on the same 2000 x 2000 heights and mask:
scipy.ndimage.gaussian_filter with sigma 4 truncated at 2 sigma (the same 17 taps, edges repeated),
and the two convolve1d passes with blurMasked's own kernel. Prints the best time of each and the
checksum (the sum of the blurred heights over the masked cells) that the benchmark prints too.

    /usr/bin/python3 bench/relief/blur_scipy.py
"""
import math
import time

import numpy as np
from scipy.ndimage import convolve1d, gaussian_filter

N = 2000
i = np.arange(N)[None, :]
j = np.arange(N)[:, None]
heights = (np.sin(i * 0.01) + np.cos(j * 0.013) + ((i * 7 + j * 3) % 17) * 0.05).astype(np.float32)
mask = (i * 3 + j * 5) % 7 != 0

radius = 8.0
n = max(1, math.ceil(radius))
sigma = radius / 2
k = np.exp(-np.arange(-n, n + 1, dtype=np.float64) ** 2 / (2 * sigma * sigma))
k /= k.sum()


def best(f, runs=5):
    t = []
    for _ in range(runs):
        t0 = time.perf_counter()
        out = f()
        t.append(time.perf_counter() - t0)
    return min(t), out


def masked(out):
    return np.where(mask, out, heights)


tg, g = best(lambda: masked(gaussian_filter(heights, sigma, mode="nearest", truncate=2.0)))
tc, c = best(lambda: masked(convolve1d(convolve1d(heights, k, axis=1, mode="nearest"), k, axis=0, mode="nearest")))
print(f"gaussian_filter   {tg * 1000:8.1f} ms   {N * N / tg / 1e6:6.1f} M cells/s   checksum {float(g[mask].astype(np.float64).sum()):.6f}")
print(f"convolve1d x 2    {tc * 1000:8.1f} ms   {N * N / tc / 1e6:6.1f} M cells/s   checksum {float(c[mask].astype(np.float64).sum()):.6f}")
