#!/usr/bin/python3
"""Makes mesh_raster_cases.txt: small random triangle meshes and, for each viewing axis with and
without flip, the highest depth at every cell centre found by a brute-force ray cast in numpy (every
triangle tested against every centre by barycentric coordinates); -inf where no triangle covers it.

    /usr/bin/python3 gen_mesh_raster.py > mesh_raster_cases.txt

Format:
    mesh <vertex count> <triangle count>
    v <x> <y> <z>              (one per vertex)
    t <i> <j> <k>              (one per triangle)
    grid <originX> <originY> <cell> <cols> <rows> <axis> <flip>
    h <cols*rows depths>       ("-inf" where none)
"""
import numpy as np

FRAMES = {0: (1, 2, 0, 1), 1: (0, 2, 1, -1), 2: (0, 1, 2, 1)}  # u index, v index, d index, v sign


def raycast(verts, tris, ox, oy, cell, cols, rows, axis, flip):
    ui, vi, di, vs = FRAMES[axis]
    u = verts[:, ui]
    v = verts[:, vi] * vs
    d = verts[:, di] * (-1 if flip else 1)
    cu = ox + (np.arange(cols) + 0.5) * cell
    cv = oy + (np.arange(rows) + 0.5) * cell
    pu, pv = np.meshgrid(cu, cv)
    best = np.full((rows, cols), -np.inf)
    for a, b, c in tris:
        den = (u[b] - u[a]) * (v[c] - v[a]) - (u[c] - u[a]) * (v[b] - v[a])
        l1 = ((pu - u[a]) * (v[c] - v[a]) - (u[c] - u[a]) * (pv - v[a])) / den
        l2 = ((u[b] - u[a]) * (pv - v[a]) - (pu - u[a]) * (v[b] - v[a])) / den
        l0 = 1 - l1 - l2
        inside = (l0 >= -1e-9) & (l1 >= -1e-9) & (l2 >= -1e-9)
        depth = (l0 * d[a] + l1 * d[b] + l2 * d[c]).astype(np.float32).astype(np.float64)
        best = np.where(inside & (depth > best), depth, best)
    return best


def main():
    rng = np.random.default_rng(4242)
    for case in range(6):
        nv = int(rng.integers(6, 14))
        verts = rng.uniform(-1, 9, size=(nv, 3))
        nt = int(rng.integers(3, 10))
        tris = [tuple(int(x) for x in rng.choice(nv, 3, replace=False)) for _ in range(nt)]
        print(f"mesh {nv} {nt}")
        for p in verts:
            print("v " + " ".join(repr(float(x)) for x in p))
        for t in tris:
            print("t %d %d %d" % t)
        for axis in (0, 1, 2):
            for flip in (0, 1):
                ox, oy = float(rng.uniform(-2, 0)), float(rng.uniform(-9 if axis == 1 else -2, 0))
                cell = float(rng.choice([0.5, 0.7, 1.1]))
                cols, rows = int(rng.integers(8, 16)), int(rng.integers(8, 16))
                h = raycast(verts, tris, ox, oy, cell, cols, rows, axis, flip)
                print(f"grid {ox!r} {oy!r} {cell!r} {cols} {rows} {axis} {flip}")
                print("h " + " ".join("-inf" if np.isinf(x) else repr(float(x)) for x in h.ravel()))


if __name__ == "__main__":
    main()
