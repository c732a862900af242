#!/usr/bin/python3
"""Oracle of the DXF reader's tests, on python3-ezdxf, python3-numpy and python3-scipy.

    dxf_oracle.py shapes QUESTION   QUESTION: "dxf PATH", then per shape of the reader
                                    "shape CLOSED N" and N lines "X Y" (its points in mm, densely
                                    flattened). Answers "count K" (the contours ezdxf makes of the
                                    drawing), per shape "hausdorff_I D" against ezdxf's own path
                                    flattened to 0.01 mm in world coordinates and millimetres, and
                                    for splines given by fit points only "fitmiss_I D", the farthest
                                    fit point from the shape; their curve is the cubic Bézier rule
                                    (control points a sixth of the neighbours' chord away) evaluated
                                    here with numpy instead, since ezdxf draws its own curve there.
    dxf_oracle.py curvemiss QUESTION
                                    QUESTION as for shapes. Answers "count K" and per shape
                                    "curvemiss_I D": the farthest that ezdxf's curve of the entity
                                    strays from the shape, over 100,000 points of the curve (splines
                                    and ellipses evaluated by ezdxf's construction tools, everything
                                    else its path flattened to 1e-5 mm); "curvefar_I D": the
                                    farthest that a point of the shape lies from those points taken
                                    as a polyline. (ezdxf's own paths draw ellipses with one cubic
                                    per quarter and splines without their weights.)
    dxf_oracle.py extent QUESTION   QUESTION: a DXF path. Answers "minx", "maxx", "miny", "maxy" of
                                    the points of ezdxf's paths of its entities.
    dxf_oracle.py inserts QUESTION  QUESTION: a DXF path. Answers "inserts N", the block references
                                    in its model space.
    dxf_oracle.py units QUESTION    answers "scale_N F" for N in 0..20: millimetres per unit from
                                    ezdxf's unit table; unitless and the astronomical units give 1.
    dxf_oracle.py audit QUESTION    QUESTION: a DXF path. Answers "errors E", "fixes F" of
                                    ezdxf's audit and "entities N".
"""
import io
import math
import sys

import numpy as np
from scipy.spatial import cKDTree
import ezdxf
from ezdxf import units
from ezdxf.entities import Circle
from ezdxf.path import make_path, tools, Path


def unit_scale(code):
    if code in (8, 9):
        return units.conversion_factor(1, 4) * (1e-6 if code == 8 else 1e-3)
    if 1 <= code <= 17:
        return units.conversion_factor(code, 4)
    return 1.0


def densify(points, step):
    out = [points[:1]]
    for a, b in zip(points[:-1], points[1:]):
        n = max(1, int(math.ceil(np.hypot(*(b - a)) / step)))
        t = (np.arange(1, n + 1) / n)[:, None]
        out.append(a + (b - a) * t)
    return np.vstack(out)


def dist_to_polyline(points, line):
    """The distance of each point to the polyline."""
    a, b = line[:-1], line[1:]
    ab = b - a
    den = np.maximum((ab * ab).sum(axis=1), 1e-300)
    best = np.full(len(points), np.inf)
    for start in range(0, len(points), 256):
        p = points[start:start + 256, None, :]
        t = np.clip(((p - a) * ab).sum(axis=2) / den, 0, 1)
        d = np.hypot(*(p - (a + t[..., None] * ab)).transpose(2, 0, 1))
        best[start:start + 256] = d.min(axis=1)
    return best


def hausdorff(p, q):
    """Between the two polylines, through point sets 0.002 mm apart along each (within 0.002)."""
    if len(p) < 2 or len(q) < 2:
        return float("inf")
    dp, dq = densify(p, 0.002), densify(q, 0.002)
    return max(cKDTree(dq).query(dp)[0].max(), cKDTree(dp).query(dq)[0].max())


def fit_point_curve(points, closed):
    """The fit-point rule: a cubic Bézier from each point to the next, c1 = Pi + (Pi+1 - Pi-1)/6,
    c2 = Pi+1 - (Pi+2 - Pi)/6, the ends repeating themselves (closed: wrapping to the last and
    to the second point)."""
    pts = np.array(points, dtype=float)
    m = len(pts)
    out = [pts[0]]
    t = np.linspace(0, 1, 400)[1:, None]
    for i in range(m - 1):
        before = pts[i - 1] if i > 0 else (pts[m - 1] if closed else pts[0])
        after = pts[i + 2] if i + 2 < m else (pts[1] if closed or m == 2 else pts[m - 1])
        c1 = pts[i] + (pts[i + 1] - before) / 6
        c2 = pts[i + 1] - (after - pts[i]) / 6
        p0, p3 = pts[i], pts[i + 1]
        out.extend((1 - t) ** 3 * p0 + 3 * t * (1 - t) ** 2 * c1 + 3 * t * t * (1 - t) * c2 + t ** 3 * p3)
    return np.array(out)


def reference_paths(doc, scale):
    """(points in mm, fit points or None) of each entity the reader turns into a contour."""
    refs = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind not in ("LINE", "ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE"):
            continue
        if kind == "POLYLINE" and (e.is_poly_face_mesh or e.is_polygon_mesh):
            continue
        if kind == "SPLINE" and len(e.control_points) == 0:
            fit = [(p[0] * scale, p[1] * scale) for p in e.fit_points]
            refs.append((fit_point_curve(fit, e.closed), np.array(fit)))
            continue
        if kind == "POLYLINE" and any(v.dxf.flags & 8 for v in e.vertices):
            # ezdxf draws the frame too; the curve is the fitted vertices.
            path = Path()
            tools.add_2d_polyline(path, [v.format("xyb") for v in e.vertices if v.dxf.flags & 8],
                                  close=e.is_closed, ocs=e.ocs(), elevation=0)
        elif kind == "ARC" and (e.dxf.end_angle - e.dxf.start_angle) % 360 == 0:
            # Equal angles draw a whole circle; ezdxf draws nothing.
            path = make_path(Circle.new(dxfattribs={"center": e.dxf.center, "radius": e.dxf.radius,
                                                    "extrusion": e.dxf.extrusion}))
        else:
            path = make_path(e)
        pts = np.array([(v.x * scale, v.y * scale) for v in path.flattening(0.01 / scale)])
        refs.append((pts, None))
    return refs


def curve_points(doc, scale):
    """Dense points in mm of each entity the reader turns into a contour (no meshes here)."""
    out = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind not in ("LINE", "ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE"):
            continue
        if kind == "SPLINE":
            tool = e.construction_tool()
            pts = tool.points(np.linspace(0, tool.max_t, 100000))
        elif kind == "ELLIPSE":
            tool = e.construction_tool()
            sweep = (tool.end_param - tool.start_param) % (2 * math.pi) or 2 * math.pi
            pts = tool.vertices(tool.start_param + np.linspace(0, sweep, 100000))
        else:
            pts = make_path(e).flattening(1e-5 / scale)
        out.append(np.array([(v.x * scale, v.y * scale) for v in pts]))
    return out


def polyline_miss(points, line):
    """The farthest of the points from the polyline, measured to the segments at the line's eight
    vertices nearest each point (exact for a line much denser than the points' spread)."""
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


def read_question(path):
    with open(path) as f:
        lines = f.read().split("\n")
    dxf = lines[0].split(" ", 1)[1]
    shapes, k = [], 1
    while k < len(lines) and lines[k].startswith("shape"):
        _, closed, n = lines[k].split()
        pts = np.array([[float(v) for v in line.split()] for line in lines[k + 1:k + 1 + int(n)]])
        if closed == "1":
            pts = np.vstack([pts, pts[:1]])
        shapes.append(pts)
        k += 1 + int(n)
    return dxf, shapes


def main():
    mode, question = sys.argv[1], sys.argv[2]
    if mode == "units":
        for code in range(21):
            print(f"scale_{code} {unit_scale(code)!r}")
        return
    if mode == "inserts":
        with open(question) as f:
            doc = ezdxf.readfile(f.read().strip())
        print(f"inserts {len(doc.modelspace().query('INSERT'))}")
        return
    if mode == "extent":
        with open(question) as f:
            doc = ezdxf.readfile(f.read().strip())
        pts = np.array([(v.x, v.y) for e in doc.modelspace() for v in make_path(e).flattening(1e-4)])
        for name, value in (("minx", pts[:, 0].min()), ("maxx", pts[:, 0].max()), ("miny", pts[:, 1].min()),
                            ("maxy", pts[:, 1].max())):
            print(f"{name} {value!r}")
        return
    if mode == "audit":
        with open(question) as f:
            doc = ezdxf.readfile(f.read().strip())
        auditor = doc.audit()
        print(f"errors {len(auditor.errors)}")
        print(f"fixes {len(auditor.fixes)}")
        print(f"entities {len(doc.modelspace())}")
        return
    dxf, shapes = read_question(question)
    with open(dxf, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        # ezdxf takes a byte-order mark for a binary file; the text after it is the drawing.
        doc = ezdxf.read(io.StringIO(data[3:].decode("utf-8")))
    else:
        doc = ezdxf.readfile(dxf)
    scale = unit_scale(doc.header.get("$INSUNITS", 0))
    if mode == "curvemiss":
        curves = curve_points(doc, scale)
        print(f"count {len(curves)}")
        for i, (ours, ref) in enumerate(zip(shapes, curves)):
            print(f"curvemiss_{i} {polyline_miss(ref, ours)!r}")
            print(f"curvefar_{i} {polyline_miss(ours, ref)!r}")
        return
    refs = reference_paths(doc, scale)
    print(f"count {len(refs)}")
    for i, (ours, (ref, fit)) in enumerate(zip(shapes, refs)):
        print(f"hausdorff_{i} {hausdorff(ours, ref)!r}")
        if fit is not None:
            print(f"fitmiss_{i} {dist_to_polyline(fit, ours).max()!r}")


if __name__ == "__main__":
    main()
