# potrace tracing the bitmap bench_workers traces (BM_TraceThresholdToPreview): 4000 x 3000 pixels,
# dark where sin(0.01 x) cos(0.013 y) + 0.5 sin(0.004 (x + y)) > 0.3. Prints the best of five runs
# of potrace with the GeoJSON backend, in milliseconds, and the number of polygons it made.
#   /usr/bin/python3 bench/actions/potrace_time.py
import json
import os
import subprocess
import tempfile
import time

import numpy as np

W, H = 4000, 3000
x = np.arange(W, dtype=np.float64)[None, :]
y = np.arange(H, dtype=np.float64)[:, None]
dark = np.sin(x * 0.01) * np.cos(y * 0.013) + 0.5 * np.sin((x + y) * 0.004) > 0.3
with tempfile.TemporaryDirectory() as folder:
    pbm = os.path.join(folder, "wave.pbm")
    with open(pbm, "wb") as f:
        f.write(b"P4\n%d %d\n" % (W, H))
        f.write(np.packbits(dark, axis=1).tobytes())
    best = None
    for _ in range(5):
        start = time.perf_counter()
        out = subprocess.run(["potrace", "-b", "geojson", "-o", "-", pbm], check=True, capture_output=True).stdout
        ms = (time.perf_counter() - start) * 1000
        best = ms if best is None else min(best, ms)
    print("potrace %.1f ms, %d polygons" % (best, len(json.loads(out)["features"])))
