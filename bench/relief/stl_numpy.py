#!/usr/bin/python3
"""Loads the binary STL of bench_relief's BM_LoadStl1M with numpy (one structured read of the
records into float64 vertices, as a mesh library does), for comparison:

    /usr/bin/python3 bench/relief/stl_numpy.py [/tmp/mirsel-bench-terrain-1m.stl]

Run bench_relief first: it makes the file.
"""
import sys
import time

import numpy as np

RECORD = np.dtype([("normal", "<f4", 3), ("v", "<f4", (3, 3)), ("attr", "<u2")])


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    n = int(np.frombuffer(data, "<u4", 1, 80)[0])
    n = min(n, (len(data) - 84) // 50)
    rec = np.frombuffer(data, RECORD, n, 84)
    verts = rec["v"].reshape(-1, 3).astype(np.float64)
    if not np.isfinite(verts).all():
        raise ValueError("invalid float")
    tris = np.arange(3 * n, dtype=np.int32).reshape(-1, 3)
    return verts, tris


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/tmp/mirsel-bench-terrain-1m.stl"
    runs = []
    for _ in range(5):
        t = time.perf_counter()
        verts, tris = load(path)
        runs.append(time.perf_counter() - t)
    best = min(runs)
    print(f"numpy STL load: {best * 1000:.1f} ms (best of 5), {len(tris) / best / 1e6:.1f} M triangles/s")


if __name__ == "__main__":
    main()
