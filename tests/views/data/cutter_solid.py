#!/usr/bin/python3
"""Whether a cutter's triangle mesh is a closed surface, worked out with numpy.

Run: /usr/bin/python3 cutter_solid.py closed MESH   (the cutter mesh tests write MESH and run this)

MESH holds "v x y z" lines (vertices in order) and "t a b c" lines (triangles by vertex index).
Vertices closer than 1e-7 mm are welded into one and triangles of zero area (below 1e-12 mm2, or
with two corners welded together) are dropped. Printed: "edges N", "oddEdges N" (edges not used by
exactly two triangles), "euler N" (welded vertices used - edges + triangles), "triangles N".
"""
import sys

import numpy as np


def main():
    _, mode, path = sys.argv
    assert mode == "closed"
    verts, tris = [], []
    with open(path) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == "v":
                verts.append([float(p[1]), float(p[2]), float(p[3])])
            elif p[0] == "t":
                tris.append([int(p[1]), int(p[2]), int(p[3])])
    v = np.array(verts, dtype=float)
    t = np.array(tris, dtype=np.int64)
    keys = np.round(v / 1e-7).astype(np.int64)
    _, weld = np.unique(keys, axis=0, return_inverse=True)
    weld = weld.reshape(-1)
    a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]
    area = 0.5 * np.linalg.norm(np.cross(b - a, c - a), axis=1)
    w = weld[t]
    keep = (area > 1e-12) & (w[:, 0] != w[:, 1]) & (w[:, 1] != w[:, 2]) & (w[:, 0] != w[:, 2])
    w = w[keep]
    edges = np.sort(np.concatenate([w[:, [0, 1]], w[:, [1, 2]], w[:, [2, 0]]]), axis=1)
    uniq, counts = np.unique(edges, axis=0, return_counts=True)
    used = np.unique(w.reshape(-1))
    print("edges", len(uniq))
    print("oddEdges", int(np.sum(counts != 2)))
    print("euler", len(used) - len(uniq) + len(w))
    print("triangles", len(w))


main()
