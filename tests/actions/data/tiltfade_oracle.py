#!/usr/bin/python3
# Tilting stacked components with one shared removal map, as numpy computes it independently of the
# program: along the ramp from the start to the end point each cell may lose up to the ramp depth
# there, and what an earlier Add component already lost at a lattice cell is taken off what the
# later ones may lose.
# Usage: tiltfade_oracle.py tilt QUESTION_FILE
# The question (JSON): a list of cases, each with "cell", "ox", "oy", "start" [x, y], "end" [x, y], "depth", "smooth", and
# "components": a list of {"x", "y" (lattice cell of the first field cell), "w", "h", "scale",
# "shared" (takes part in the shared map), "before" and "after" (heights row by row)}.
# Answers, per case k: "maxdiffK" (largest difference between the program's heights and numpy's), "overloss"
# (the largest amount by which the shared components together lose more than the ramp depth at a
# lattice cell; 0 or less when they never do) and "lostK" (the total height lost, a sanity figure).
import json
import sys

import numpy as np


def ramp(px, py, a, b, smooth):
    ex, ey = b[0] - a[0], b[1] - a[1]
    length = ex * ex + ey * ey
    if length < 1e-12:
        return np.zeros_like(px)
    t = np.clip(((px - a[0]) * ex + (py - a[1]) * ey) / length, 0.0, 1.0)
    return t * t * (3 - 2 * t) if smooth else t


def answer(k, q):
    cell, ox, oy = q["cell"], q["ox"], q["oy"]
    comps = q["components"]
    x0 = min(c["x"] for c in comps)
    y0 = min(c["y"] for c in comps)
    x1 = max(c["x"] + c["w"] for c in comps)
    y1 = max(c["y"] + c["h"] for c in comps)
    removal = np.zeros((y1 - y0, x1 - x0), dtype=np.float32)
    shared_loss = np.zeros((y1 - y0, x1 - x0))
    allowed = np.zeros((y1 - y0, x1 - x0))
    maxdiff = 0.0
    lost = 0.0
    for c in comps:
        w, h, s = c["w"], c["h"], c["scale"]
        before = np.array(c["before"], dtype=np.float32).reshape(h, w).astype(np.float64)
        after = np.array(c["after"], dtype=np.float64).reshape(h, w)
        jj, ii = np.mgrid[0:h, 0:w]
        px = (c["x"] + 0.5 + ii) * cell + ox
        py = (c["y"] + 0.5 + jj) * cell + oy
        f = ramp(px, py, q["start"], q["end"], q["smooth"]) * q["depth"]
        e = before * s
        sl = (slice(c["y"] - y0, c["y"] - y0 + h), slice(c["x"] - x0, c["x"] - x0 + w))
        if c["shared"]:
            f = f - removal[sl]
        act = (e > 0) & (f > 0)
        kept = np.where(act, np.maximum(e - f, 0.0), e)
        expect = np.where(act, (kept / s).astype(np.float32), before.astype(np.float32))
        maxdiff = max(maxdiff, float(np.max(np.abs(expect - after))))
        loss = (before - after) * s
        lost += float(loss.sum())
        if c["shared"]:
            removal[sl] += np.where(act, e - kept, 0.0).astype(np.float32)
            shared_loss[sl] += loss
            allowed[sl] = ramp(px, py, q["start"], q["end"], q["smooth"]) * q["depth"]
    print(f"maxdiff{k}", maxdiff)
    print(f"overloss{k}", float(np.max(shared_loss - allowed)))
    print(f"lost{k}", lost)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "tilt"
    with open(path) as f:
        cases = json.load(f)
    for k, q in enumerate(cases):
        answer(k, q)


if __name__ == "__main__":
    main()
