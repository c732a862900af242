"""Oracle for curves the SVG reader and writer exchange, on python3-svgelements, rsvg-convert
(librsvg2-bin), python3-numpy and python3-scipy.

    svgcurve_oracle.py arcs QUESTION   QUESTION: "svg PATH" (a file of the writer whose every path
        is a move and one arc), then per path "arc CX CY R MX MY": the design's circle and the
        arc's middle point, in the file's user units (y down). Answers per path "svg_I D", the
        largest of the distances between the centres, the radii and the middle points of the arc
        as svgelements reads it and the design's; and "rsvg_I D", the farthest that a point where
        rsvg-convert's curve pieces meet (its own SVG output: points on the arc it drew) lies from
        the design's circle, or from the middle point for the piece end nearest to it.
    svgcurve_oracle.py miss QUESTION   QUESTION: "svg PATH", then per imported item "shape CLOSED
        N" and N lines "X Y" (its points in mm, y up, densely flattened). Answers "count K" (the
        shape elements with an id) and per item "miss_I D": the farthest that a point of the
        element as svgelements places it on the page (100,000 points of each segment) lies from
        the item. Items and elements pair in document order.
"""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
from scipy.spatial import cKDTree
from svgelements import SVG, Arc, Length, Move, Path, Shape

# svgelements's own millimetre in pixels, so that no unit constant of ours enters the comparison.
MM_PER_PX = 1 / Length("1mm").value(ppi=96)


def read_question(path):
    with open(path) as f:
        return f.read().split("\n")


def path_data(svg_text):
    root = ET.fromstring(svg_text)
    return [el.get("d") for el in root.iter() if el.tag.endswith("path")]


def arcs(lines):
    svg = lines[0].split(" ", 1)[1]
    want = [[float(v) for v in line.split()[1:]] for line in lines[1:] if line.startswith("arc")]
    with open(svg) as f:
        written = path_data(f.read())
    for i, (d, (cx, cy, r, mx, my)) in enumerate(zip(written, want)):
        arc = [s for s in Path(d) if isinstance(s, Arc)]
        if len(arc) != 1:
            print(f"svg_{i} inf")
            continue
        a = arc[0]
        centre = np.array([a.center.x, a.center.y])
        mid = np.array(a.point(0.5))
        ra = (abs(a.rx) + abs(a.ry)) / 2
        print(f"svg_{i} {max(np.hypot(*(centre - (cx, cy))), abs(ra - r), np.hypot(*(mid - (mx, my))))!r}")
    with tempfile.NamedTemporaryFile(suffix=".svg") as out:
        subprocess.run(["rsvg-convert", "-f", "svg", "-o", out.name, svg], check=True)
        drawn = path_data(open(out.name).read())
    for i, (d, (cx, cy, r, mx, my)) in enumerate(zip(drawn, want)):
        ends = np.array([(s.end.x, s.end.y) for s in Path(d) if s.end is not None])
        off = np.abs(np.hypot(ends[:, 0] - cx, ends[:, 1] - cy) - r).max()
        print(f"rsvg_{i} {off!r}")


def polyline_miss(points, line):
    """The farthest of the points from the polyline, measured to the segments at its eight vertices
    nearest each point."""
    tree = cKDTree(line)
    _, near = tree.query(points, k=min(8, len(line)))
    near = np.atleast_2d(near.T).T
    best = np.full(len(points), np.inf)
    for col in range(near.shape[1]):
        for shift in (-1, 0):
            i = np.clip(near[:, col] + shift, 0, len(line) - 2)
            a, b = line[i], line[i + 1]
            ab = b - a
            den = np.maximum((ab * ab).sum(axis=1), 1e-300)
            t = np.clip(((points - a) * ab).sum(axis=1) / den, 0, 1)
            best = np.minimum(best, np.hypot(*(points - (a + t[:, None] * ab)).T))
    return best.max()


def miss(lines):
    svg = SVG.parse(lines[0].split(" ", 1)[1])
    h = svg.height
    shapes, k = [], 1
    while k < len(lines) and lines[k].startswith("shape"):
        _, closed, n = lines[k].split()
        pts = np.array([[float(v) for v in line.split()] for line in lines[k + 1:k + 1 + int(n)]])
        if closed == "1":
            pts = np.vstack([pts, pts[:1]])
        shapes.append(pts)
        k += 1 + int(n)
    elements = [e for e in svg.elements() if isinstance(e, Shape) and e.id]
    print(f"count {len(elements)}")
    t = np.linspace(0.0, 1.0, 100000)
    for i, (element, ours) in enumerate(zip(elements, shapes)):
        segs = [s for s in abs(Path(element)) if not isinstance(s, Move) and s.start is not None]
        pts = np.concatenate([np.asarray(s.npoint(t), dtype=float).reshape(-1, 2) for s in segs])
        pts = np.column_stack([pts[:, 0] * MM_PER_PX, (h - pts[:, 1]) * MM_PER_PX])
        print(f"miss_{i} {polyline_miss(pts, ours)!r}")


def main():
    mode, question = sys.argv[1], sys.argv[2]
    lines = read_question(question)
    {"arcs": arcs, "miss": miss}[mode](lines)


if __name__ == "__main__":
    main()
