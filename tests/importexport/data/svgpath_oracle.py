"""Oracle for SVG path data and shapes: python3-svgelements reads the same path data or element.

Usage: /usr/bin/python3 svgpath_oracle.py paths QUESTION

The question has blocks of lines:
  case NAME
  d PATHDATA            or   shape <ELEMENT .../>
  poly CLOSED x y x y ...   (one line per flattened path of ours, CLOSED 0 or 1)
For each case it prints
  NAME.ours D     the largest distance from a point of ours to their curve
  NAME.theirs D   the largest distance from a point of their curve to our polylines
  NAME.subpaths N their subpaths that draw something
"""
import io
import sys

import numpy as np
from svgelements import SVG, Close, Move, Path, Shape

COARSE = 256


def their_path(kind, text):
    if kind == "d":
        return Path(text)
    svg = SVG.parse(io.StringIO('<svg xmlns="http://www.w3.org/2000/svg">' + text + "</svg>"))
    for element in svg.elements():
        if isinstance(element, Shape):
            return Path(element)
    return Path()


def drawing_segments(path):
    segs = []
    for seg in path:
        if isinstance(seg, Move) or seg.start is None or seg.end is None:
            continue
        if isinstance(seg, Close) and seg.start == seg.end:
            continue
        # An arc from a point to itself draws nothing.
        if seg.start == seg.end and type(seg).__name__ == "Arc":
            continue
        segs.append(seg)
    return segs


def subpath_count(path):
    return sum(1 for sub in path.as_subpaths() if drawing_segments(Path(sub)))


def sample(seg, t):
    pts = np.asarray(seg.npoint(t), dtype=float)
    return pts.reshape(-1, 2)


def dist_to_curve(points, segs):
    """Distance from each point to the union of segments, refined on each segment's parameter."""
    best = np.full(len(points), np.inf)
    ts = np.linspace(0.0, 1.0, COARSE + 1)
    for seg in segs:
        s = sample(seg, ts)
        d = np.hypot(points[:, None, 0] - s[None, :, 0], points[:, None, 1] - s[None, :, 1])
        k = np.argmin(d, axis=1)
        lo = np.clip(ts[k] - 1.0 / COARSE, 0.0, 1.0)
        hi = np.clip(ts[k] + 1.0 / COARSE, 0.0, 1.0)
        # Golden-section search of the distance on the bracket around the nearest sample.
        g = (np.sqrt(5.0) - 1.0) / 2.0
        for _ in range(60):
            a = hi - g * (hi - lo)
            b = lo + g * (hi - lo)
            pa = sample(seg, a)
            pb = sample(seg, b)
            da = np.hypot(points[:, 0] - pa[:, 0], points[:, 1] - pa[:, 1])
            db = np.hypot(points[:, 0] - pb[:, 0], points[:, 1] - pb[:, 1])
            left = da < db
            hi = np.where(left, b, hi)
            lo = np.where(left, lo, a)
        p = sample(seg, (lo + hi) / 2.0)
        dd = np.hypot(points[:, 0] - p[:, 0], points[:, 1] - p[:, 1])
        best = np.minimum(best, np.minimum(dd, d.min(axis=1)))
    return best


def dist_to_polylines(points, polys):
    best = np.full(len(points), np.inf)
    for pts in polys:
        if len(pts) == 1:
            best = np.minimum(best, np.hypot(points[:, 0] - pts[0, 0], points[:, 1] - pts[0, 1]))
            continue
        a = pts[:-1]
        b = pts[1:]
        ab = b - a
        ll = np.maximum((ab ** 2).sum(axis=1), 1e-300)
        ap = points[:, None, :] - a[None, :, :]
        t = np.clip((ap * ab[None, :, :]).sum(axis=2) / ll[None, :], 0.0, 1.0)
        proj = a[None, :, :] + t[:, :, None] * ab[None, :, :]
        d = np.hypot(points[:, None, 0] - proj[:, :, 0], points[:, None, 1] - proj[:, :, 1])
        best = np.minimum(best, d.min(axis=1))
    return best


def answer(name, kind, text, polys):
    path = their_path(kind, text)
    segs = drawing_segments(path)
    print(f"{name}.subpaths {subpath_count(path)}")
    ours = np.concatenate(polys) if polys else np.zeros((0, 2))
    if len(ours) and segs:
        print(f"{name}.ours {dist_to_curve(ours, segs).max():.12g}")
    else:
        print(f"{name}.ours {0 if not len(ours) and not segs else 1e9}")
    if segs and polys:
        theirs = np.concatenate([sample(s, np.linspace(0.0, 1.0, 200)) for s in segs])
        print(f"{name}.theirs {dist_to_polylines(theirs, polys).max():.12g}")
    else:
        print(f"{name}.theirs {0 if not segs and not polys else 1e9}")


def main():
    mode, question = sys.argv[1], sys.argv[2]
    assert mode == "paths", mode
    name = kind = text = None
    polys = []
    with open(question, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            head, _, rest = line.partition(" ")
            if head == "case":
                if name is not None:
                    answer(name, kind, text, polys)
                name, kind, text, polys = rest, None, None, []
            elif head in ("d", "shape"):
                kind, text = head, rest
            elif head == "poly":
                nums = [float(v) for v in rest.split()]
                closed = nums[0] != 0
                pts = np.array(nums[1:], dtype=float).reshape(-1, 2)
                if closed and len(pts):
                    pts = np.vstack([pts, pts[:1]])
                polys.append(pts)
    if name is not None:
        answer(name, kind, text, polys)


if __name__ == "__main__":
    main()
