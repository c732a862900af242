#!/usr/bin/python3
"""Makes resample_cases.txt: resizes and source renderings of small random grids, computed with
numpy from the written rules of the resampling (weight tables per axis, the masked bilinear sampler,
the supersampled general map, the peak rule), independently of the C++ code.

    /usr/bin/python3 gen_resample.py > resample_cases.txt

Format (numbers in shortest round-trip decimal; heights are float32 values):
    resize <w> <h> <sx> <sy> <step> <masked 0|1>
    render <w> <h> <cx> <cy> <m0> <m1> <m2> <m3> <ax> <ay> <cell> <z> <base>
    src <w*h heights>
    mask <w*h bytes>            (always present; "resize" with masked 0 ignores it)
    out <W> <H> <x0> <y0>       (x0 y0 are 0 for resize)
    v <W*H heights>
    m <W*H mask bytes>          (empty line "m" for a resize without a mask)
"""
import math
import random

import numpy as np

COVER_MIN = 1.0 / 255.0


def mask_weight(b):
    b = np.asarray(b, dtype=np.float64)
    return np.where(b == 0, 0.0, np.where((b == 1) | (b == 255), 1.0, b / 255.0))


def coverage_byte(x):
    x = np.asarray(x, dtype=np.float64)
    r = np.floor(x * 255 + 0.5)  # halves away from zero (x >= 0)
    r = np.clip(r, 2, 254)
    return np.where(x >= 0.998, 255, r).astype(np.int64)


def clampi(v, n):
    return min(max(v, 0), n - 1)


def axis_weights(n_src, n_tgt, offset, scale, shift):
    table = []
    for t in range(n_tgt):
        a = (t + offset) * scale + shift
        b = (t + 1 + offset) * scale + shift
        lo, hi = min(a, b), max(a, b)
        pairs = []
        if abs(scale) >= 1:
            first = max(math.floor(lo + 1e-9), 0)
            last = min(n_src - 1, math.ceil(hi - 1e-9) - 1)
            for i in range(first, last + 1):
                w = (min(hi, i + 1) - max(lo, i)) / abs(scale)
                if w > 0:
                    pairs.append((i, w))
        else:
            c = (lo + hi) / 2
            if 0 <= c <= n_src:
                k = math.floor(c - 0.5)
                f = c - 0.5 - k
                if f < 1:
                    pairs.append((clampi(k, n_src), 1 - f))
                if f > 0:
                    pairs.append((clampi(k + 1, n_src), f))
        table.append(pairs)
    return table


def scale_weights(n_src, n_tgt, factor):
    table = []
    for t in range(n_tgt):
        pairs = []
        if factor < 1:
            a, b = t / factor, (t + 1) / factor
            for j in range(math.floor(a + 1e-9), math.ceil(b - 1e-9)):
                w = (min(b, j + 1) - max(a, j)) / (b - a)
                if w > 0:
                    pairs.append((clampi(j, n_src), w))
        else:
            c = (t + 0.5) / factor - 0.5
            k = math.floor(c)
            f = c - k
            if f < 1:
                pairs.append((clampi(k, n_src), 1 - f))
            if f > 0:
                pairs.append((clampi(k + 1, n_src), f))
        table.append(pairs)
    return table


def table_matrix(table, n_src):
    """The table as a dense (targets x sources) matrix of summed weights."""
    m = np.zeros((len(table), n_src))
    for t, pairs in enumerate(table):
        for i, w in pairs:
            m[t, i] += w
    return m


def apply_axis_weights(heights, mask, cols, rows, masked_input):
    """heights, mask: (h, w) arrays. Separable sums as dense matrix products."""
    h, w = heights.shape
    C = table_matrix(cols, w)
    R = table_matrix(rows, h)
    keep = mask != 0 if masked_input else np.ones_like(heights, dtype=bool)
    mw = mask_weight(mask) if masked_input else np.ones_like(heights)
    vals = np.where(keep, heights, 0.0)
    value = R @ vals @ C.T
    cover = R @ np.where(keep, mw, 0.0) @ C.T
    return value, cover


def finish(value, cover, make_mask):
    ok = cover >= COVER_MIN
    v = np.where(ok, value, 0.0).astype(np.float32)
    m = np.where(ok, coverage_byte(np.minimum(cover, 1.0)), 0) if make_mask else None
    return v, m


def sample_masked(heights, mask, x, y, clamp, masked):
    """Vectorised over the points x, y (same shapes)."""
    h, w = heights.shape
    i = np.floor(x)
    j = np.floor(y)
    fx = x - i
    fy = y - j
    cover = np.zeros_like(x)
    value = np.zeros_like(x)
    for di, dj, u in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)), (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
        ci = i + di
        cj = j + dj
        if clamp:
            inside = np.ones_like(x, dtype=bool)
            ci = np.clip(ci, 0, w - 1)
            cj = np.clip(cj, 0, h - 1)
        else:
            inside = (ci >= 0) & (ci <= w - 1) & (cj >= 0) & (cj <= h - 1)
        ii = np.where(inside, ci, 0).astype(np.int64)
        jj = np.where(inside, cj, 0).astype(np.int64)
        hv = heights[jj, ii]
        m = mask_weight(mask[jj, ii]) if masked else np.ones_like(x)
        use = inside & (u > 0) & (m > 0)
        cover += np.where(use, m * u, 0.0)
        value += np.where(use, u * hv, 0.0)
    return cover, value


def resize(heights, mask, sx, sy, step, masked):
    h, w = heights.shape
    W = max(int(math.floor(w * sx + 0.5)), 1)
    H = max(int(math.floor(h * sy + 0.5)), 1)
    if step < 2:
        value, cover = apply_axis_weights(heights, mask, scale_weights(w, W, sx), scale_weights(h, H, sy), masked)
        return finish(value, cover, masked)
    # Coarse lattice of lookups, bilinear in between.
    nx = (W - 1) // step + 2
    ny = (H - 1) // step + 2
    px = np.minimum(np.arange(nx) * step, W - 1) + 0.5
    py = np.minimum(np.arange(ny) * step, H - 1) + 0.5
    gx, gy = np.meshgrid(px / sx - 0.5, py / sy - 0.5)
    cov_l, val_l = sample_masked(heights, mask, gx, gy, True, masked)
    cover = np.zeros((H, W))
    value = np.zeros((H, W))
    for r in range(H):
        q = r // step
        d = min((q + 1) * step, H - 1) - q * step
        fy = 0.0 if d == 0 else (r - q * step) / d
        for c in range(W):
            p = c // step
            d = min((p + 1) * step, W - 1) - p * step
            fx = 0.0 if d == 0 else (c - p * step) / d
            for arr, out in ((cov_l, cover), (val_l, value)):
                lo = arr[q, p] * (1 - fx) + arr[q, p + 1] * fx
                hi = arr[q + 1, p] * (1 - fx) + arr[q + 1, p + 1] * fx
                out[r, c] = lo * (1 - fy) + hi * fy
    return finish(value, cover, masked)


def render(heights, mask, cx, cy, m, ax, ay, cell, z, base):
    h, w = heights.shape
    det = m[0] * m[3] - m[2] * m[1]

    def lat(sx, sy):
        return (ax + (m[0] * (sx - cx) + m[1] * (sy - cy)) / cell, ay + (m[2] * (sx - cx) + m[3] * (sy - cy)) / cell)

    corners = [lat(0, 0), lat(w, 0), lat(0, h), lat(w, h)]
    xs = [p[0] for p in corners]
    ys = [p[1] for p in corners]
    x0 = math.floor(min(xs) + 1e-9)
    y0 = math.floor(min(ys) + 1e-9)
    W = max(math.ceil(max(xs) - 1e-9) - x0, 1)
    H = max(math.ceil(max(ys) - 1e-9) - y0, 1)
    tol = 1e-9 * max(abs(m[0]) + abs(m[1]), abs(m[2]) + abs(m[3]))
    aligned = abs(m[1]) <= tol and abs(m[2]) <= tol
    quarter = abs(m[0]) <= tol and abs(m[3]) <= tol
    if aligned or quarter:
        if aligned:
            cols = axis_weights(w, W, x0, cell / m[0], cx - ax * cell / m[0])
            rows = axis_weights(h, H, y0, cell / m[3], cy - ay * cell / m[3])
            value, cover = apply_axis_weights(heights, mask, cols, rows, True)
        else:
            cols = axis_weights(h, W, x0, cell / m[1], cy - ax * cell / m[1])  # over source rows
            rows = axis_weights(w, H, y0, cell / m[2], cx - ay * cell / m[2])  # over source columns
            value, cover = apply_axis_weights(heights.T, mask.T, cols, rows, True)
    else:
        I = np.array([[m[3], -m[1]], [-m[2], m[0]]]) / det
        nx = int(min(max(math.ceil(math.hypot(I[0, 0], I[1, 0]) * cell - 1e-6), 1), 32))
        ny = int(min(max(math.ceil(math.hypot(I[0, 1], I[1, 1]) * cell - 1e-6), 1), 32))
        cover = np.zeros((H, W))
        value = np.zeros((H, W))
        cc, rr = np.meshgrid(np.arange(W), np.arange(H))
        for p in range(nx):
            for q in range(ny):
                dx = (x0 + cc + (p + 0.5) / nx - ax) * cell
                dy = (y0 + rr + (q + 0.5) / ny - ay) * cell
                sx = I[0, 0] * dx + I[0, 1] * dy + cx - 0.5
                sy = I[1, 0] * dx + I[1, 1] * dy + cy - 0.5
                cv, vv = sample_masked(heights, mask, sx, sy, False, True)
                cover += cv
                value += vv
        cover /= nx * ny
        value /= nx * ny
    ok = cover >= COVER_MIN
    if not ok.any():
        return 1, 1, math.floor(ax), math.floor(ay), np.zeros((1, 1), np.float32), np.zeros((1, 1), np.int64)
    if not (aligned or quarter):
        rws = np.where(ok.any(axis=1))[0]
        cls = np.where(ok.any(axis=0))[0]
        r0, r1, c0, c1 = rws[0], rws[-1], cls[0], cls[-1]
        cover = cover[r0:r1 + 1, c0:c1 + 1]
        value = value[r0:r1 + 1, c0:c1 + 1]
        ok = ok[r0:r1 + 1, c0:c1 + 1]
        x0 += int(c0)
        y0 += int(r0)
    mb = np.where(ok, coverage_byte(np.minimum(cover, 1.0)), 0)
    out = np.where(ok, value * z + mask_weight(mb) * base, 0.0).astype(np.float32)
    # The source's highest cell keeps its height where it lands.
    live = (mask != 0) & ~np.isnan(heights)
    if live.any():
        flat = np.where(live, heights, -np.inf).ravel()
        k = int(np.argmax(flat))
        peak = flat[k]
        pj, pi = divmod(k, w)
        lx, ly = lat(pi + 0.5, pj + 0.5)
        fx = math.floor(lx) - x0
        fy = math.floor(ly) - y0
        Hh, Ww = out.shape
        if 0 <= fx < Ww and 0 <= fy < Hh and mb[fy, fx] != 0:
            lifted = np.float32(peak * z + float(mask_weight(mb[fy, fx])) * base)
            if lifted > out[fy, fx]:
                out[fy, fx] = lifted
    Hh, Ww = out.shape
    return Ww, Hh, x0, y0, out, mb


def fmt(v):
    return repr(float(v))


def random_source(rng, w, h, holes):
    heights = rng.uniform(-2, 10, size=(h, w)).astype(np.float32)
    mask = np.full((h, w), 255, dtype=np.int64)
    if holes:
        pick = rng.uniform(size=(h, w))
        mask[pick < 0.15] = 0
        mask[(pick >= 0.15) & (pick < 0.3)] = rng.integers(2, 255, size=int(((pick >= 0.15) & (pick < 0.3)).sum()))
        mask[(pick >= 0.3) & (pick < 0.35)] = 1
    return heights, mask


def emit_grid(tag, arr, as_int=False):
    vals = arr.ravel()
    print(tag + ("" if vals.size == 0 else " " + " ".join(str(int(x)) if as_int else fmt(x) for x in vals)))


def main():
    rng = np.random.default_rng(20261213)
    random.seed(20261213)
    # Resizes: shrinking (box filter), enlarging (linear), mixed, with and without masks, and the warp.
    resizes = [
        (8, 6, 0.5, 0.5, 1, True), (7, 5, 0.37, 0.61, 1, True), (5, 4, 2.0, 3.0, 1, False),
        (6, 6, 1.7, 0.45, 1, True), (9, 3, 0.25, 1.0, 1, False), (10, 10, 0.01, 0.01, 1, True),
        (6, 5, 1.6, 2.3, 3, True), (7, 7, 0.8, 0.6, 2, False), (4, 9, 3.3, 1.2, 4, True),
    ]
    for w, h, sx, sy, step, masked in resizes:
        heights, mask = random_source(rng, w, h, masked)
        v, m = resize(heights.astype(np.float64), mask, sx, sy, step, masked)
        print(f"resize {w} {h} {fmt(sx)} {fmt(sy)} {step} {int(masked)}")
        emit_grid("src", heights)
        emit_grid("mask", mask, True)
        print(f"out {v.shape[1]} {v.shape[0]} 0 0")
        emit_grid("v", v)
        emit_grid("m", m if m is not None else np.zeros(0), True)
    # Renderings: general maps (turns, scales, shears), scaled axis-aligned maps, mirrors, quarter turns.
    for n in range(16):
        w, h = int(rng.integers(3, 9)), int(rng.integers(3, 9))
        heights, mask = random_source(rng, w, h, n % 3 != 0)
        cell = float(rng.choice([0.5, 1.0, 0.25]))
        kind = n % 4
        s = float(rng.uniform(0.4, 2.5)) * cell
        if kind in (0, 1):
            a = float(rng.uniform(0, 2 * math.pi))
            m = [s * math.cos(a), -s * math.sin(a), s * math.sin(a), s * math.cos(a)]
            if kind == 1:
                m[1] += 0.3 * s
        elif kind == 2:
            m = [s * float(rng.choice([1, -1])), 0.0, 0.0, float(rng.uniform(0.4, 2.5)) * cell * float(rng.choice([1, -1]))]
        else:
            m = [0.0, -s, float(rng.uniform(0.4, 2.5)) * cell * float(rng.choice([1, -1])), 0.0]
        cx, cy = w * 0.5 + float(rng.uniform(-1, 1)), h * 0.5 + float(rng.uniform(-1, 1))
        ax, ay = float(rng.uniform(-20, 20)), float(rng.uniform(-20, 20))
        z, base = float(rng.choice([1.0, 0.5, -2.0])), float(rng.choice([0.0, 0.75]))
        W, H, x0, y0, v, mb = render(heights.astype(np.float64), mask, cx, cy, m, ax, ay, cell, z, base)
        print("render %d %d %s" % (w, h, " ".join(fmt(x) for x in [cx, cy] + m + [ax, ay, cell, z, base])))
        emit_grid("src", heights)
        emit_grid("mask", mask, True)
        print(f"out {W} {H} {x0} {y0}")
        emit_grid("v", v)
        emit_grid("m", mb, True)


if __name__ == "__main__":
    main()
