"""Reference for the solid-cell flood: scipy.ndimage.label with an 8-connected structure.

Usage: flood_oracle.py QUESTION ANSWER
QUESTION holds one mask a line: "cols rows start bits" (bits: one 0/1 character a cell, row by row).
ANSWER gets one line a mask: "separate cell cell ...", the cells of start's piece in rising order.
"""
import sys

import numpy as np
from scipy import ndimage

out = []
with open(sys.argv[1]) as f:
    for line in f:
        if not line.strip():
            continue
        cols, rows, start, bits = line.split()
        cols, rows, start = int(cols), int(rows), int(start)
        mask = np.frombuffer(bits.encode(), dtype=np.uint8).reshape(rows, cols) == ord("1")
        labels, _ = ndimage.label(mask, structure=np.ones((3, 3), dtype=int))
        flat = labels.ravel()
        own = flat[start]
        if own == 0:
            # A start on empty ground: the flood holds just that cell.
            cells = [start]
            separate = bool(mask.any())
        else:
            cells = np.flatnonzero(flat == own).tolist()
            separate = bool(((flat != 0) & (flat != own)).any())
        out.append(" ".join([str(int(separate))] + [str(c) for c in cells]))
with open(sys.argv[2], "w") as f:
    f.write("\n".join(out) + "\n")
