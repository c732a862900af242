#!/usr/bin/python3
"""Referee of the tool-tip surface and of the running row maxima.

  tipsurface_oracle.py tip FILE   FILE: int32 W, H, R; float32 model[H][W]; float32 h[R+1][R+1]
                                  (inf outside the cutter); float64 offset; float32 result[H][W].
      Prints "brute N" (cells that differ bit for bit from dropping every cutter cell on every grid
      cell, in float32) and "dilation D" (the largest difference from scipy's grey_dilation with
      the cutter as a non-flat structuring element, border -inf, relative to the height scale).
  tipsurface_oracle.py rowmax FILE  FILE: int32 n, wmax; float32 row[n]; float32 out[wmax+1][n].
      Prints "rowmax N": outputs that differ from maximum_filter1d of width 2w + 1.
"""
import sys

import numpy as np
from scipy import ndimage


def tip(data):
    W, H, R = np.frombuffer(data, np.int32, 3, 0)
    off = 12
    model = np.frombuffer(data, np.float32, W * H, off).reshape(H, W)
    off += 4 * W * H
    S = R + 1
    h = np.frombuffer(data, np.float32, S * S, off).reshape(S, S)
    off += 4 * S * S
    offset = np.float32(np.frombuffer(data, np.float64, 1, off)[0])
    off += 8
    result = np.frombuffer(data, np.float32, W * H, off).reshape(H, W)

    acc = np.full((H, W), np.float32(-1e30), np.float32)
    for dy in range(-R, R + 1):
        for dx in range(-R, R + 1):
            hv = h[abs(dy), abs(dx)]
            if not np.isfinite(hv):
                continue
            # out[y, x] takes model[y + dy, x + dx] where that lies in the grid
            ys0, ys1 = max(0, -dy), min(H, H - dy)
            xs0, xs1 = max(0, -dx), min(W, W - dx)
            if ys0 >= ys1 or xs0 >= xs1:
                continue
            src = model[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] - hv
            acc[ys0:ys1, xs0:xs1] = np.maximum(acc[ys0:ys1, xs0:xs1], src.astype(np.float32))
    brute = (acc + offset).astype(np.float32)
    print("brute", int(np.count_nonzero(brute.view(np.uint32) != result.view(np.uint32))))

    full = np.zeros((2 * R + 1, 2 * R + 1), np.float64)
    foot = np.zeros((2 * R + 1, 2 * R + 1), bool)
    for dy in range(-R, R + 1):
        for dx in range(-R, R + 1):
            hv = h[abs(dy), abs(dx)]
            if np.isfinite(hv):
                full[dy + R, dx + R] = -float(hv)
                foot[dy + R, dx + R] = True
    dil = ndimage.grey_dilation(model.astype(np.float64), footprint=foot, structure=full, mode="constant",
                                cval=-np.inf) + float(offset)
    scale = max(1.0, float(np.max(np.abs(model))), float(np.max(np.abs(h[np.isfinite(h)]))))
    print("dilation", float(np.max(np.abs(dil - result.astype(np.float64)))) / scale)


def rowmax(data):
    n, wmax = np.frombuffer(data, np.int32, 2, 0)
    row = np.frombuffer(data, np.float32, n, 8)
    out = np.frombuffer(data, np.float32, n * (wmax + 1), 8 + 4 * n).reshape(wmax + 1, n)
    bad = 0
    for w in range(wmax + 1):
        ref = ndimage.maximum_filter1d(row, size=2 * w + 1, mode="nearest")
        bad += int(np.count_nonzero(ref.view(np.uint32) != out[w].view(np.uint32)))
    print("rowmax", bad)


data = open(sys.argv[2], "rb").read()
{"tip": tip, "rowmax": rowmax}[sys.argv[1]](data)
