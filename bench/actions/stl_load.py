#!/usr/bin/python3
"""Times python3-stl (numpy-stl) loading the benchmark's 1,000,000-triangle STL.

    /usr/bin/python3 stl_load.py [PATH]   (default: $TMPDIR or /tmp, mirsel-bench-1m.stl, written
                                           by bench_actions --benchmark_filter=LoadStl1M first)

Prints the best of ten loads in milliseconds and the triangle count as a check.
"""
import os
import sys
import time

from stl import mesh

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.environ.get("TMPDIR") or "/tmp", "mirsel-bench-1m.stl")
best = float("inf")
for _ in range(10):
    t = time.perf_counter()
    m = mesh.Mesh.from_file(path)
    best = min(best, time.perf_counter() - t)
print(f"python3-stl load: {best * 1000:.1f} ms, {len(m.vectors)} triangles")
