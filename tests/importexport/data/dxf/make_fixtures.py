#!/usr/bin/python3
"""Writes the DXF drawings the reader's tests read, with python3-ezdxf (Debian's 0.18.1).

    /usr/bin/python3 make_fixtures.py DIR          the committed drawings, into DIR
    /usr/bin/python3 make_fixtures.py units DIR    units_0.dxf ... units_20.dxf, made by the tests
    /usr/bin/python3 make_fixtures.py curves DIR   curves.dxf and metres.dxf, made by the tests: the
                                                   drawings where bulges, splines and ellipses went
                                                   wrong before
    /usr/bin/python3 make_fixtures.py blocks DIR   blocks.dxf, made by the tests

The committed ones were made with `/usr/bin/python3 make_fixtures.py .` in this folder.
"""
import math
import sys

import ezdxf


def r2000_entities(path):
    doc = ezdxf.new("R2000")
    # ezdxf's new drawings are in metres; these are drawn in millimetres.
    doc.header["$INSUNITS"] = 4
    for name in ("cut", "engrave", "cut", "frame"):
        if name not in doc.layers:
            doc.layers.add(name)
    msp = doc.modelspace()
    msp.add_line((1, 2), (31, 12), dxfattribs={"layer": "cut", "color": 1})
    # Seen from below: the arc's own x axis runs the other way.
    msp.add_arc((20, 10), 8, 350, 10, dxfattribs={"extrusion": (0, 0, -1), "layer": "engrave"})
    msp.add_circle((-15, 5), 6.5)
    msp.add_circle((40, -5), 3, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_ellipse((10, -20), major_axis=(12, 5), ratio=0.4)
    msp.add_ellipse((-30, -20), major_axis=(-3, 9), ratio=0.6, start_param=0.3, end_param=4.0)
    msp.add_ellipse((60, 20), major_axis=(5, 0), ratio=0.5, start_param=5.5, end_param=1.0,
                    dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_lwpolyline([(0, 30, 0), (10, 30, 0.5), (20, 40, -0.3), (35, 32, 0)], format="xyb")
    msp.add_lwpolyline([(50, 30, 1), (60, 30, 0), (60, 45, 0.25), (50, 45, 0)], format="xyb", close=True)
    msp.add_lwpolyline([(70, 0, 0.4), (80, 0, 0), (80, 10, 0)], format="xyb", close=True,
                       dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_rational_spline([(0, 60), (10, 75), (20, 55), (30, 80), (40, 60), (50, 70)],
                            [1, 2, 0.5, 1, 3, 1], degree=3,
                            knots=[0, 0, 0, 0, 0.2, 0.5, 1, 1, 1, 1])
    msp.add_open_spline([(60, 60), (70, 80), (80, 60), (90, 80), (100, 60)], degree=2)
    # Fit points only: the reader draws its own curve through them.
    msp.add_spline(fit_points=[(0, 100), (10, 110), (25, 104), (30, 120), (45, 112)])
    msp.add_polyline2d([(0, -40, 0), (15, -40, 0.6), (25, -50, 0), (40, -45, -1)], format="xyb")
    msp.add_polyline2d([(50, -40, 0), (70, -40, 0.3), (70, -60, 0)], format="xyb", close=True)
    add_spline_fit_polyline(msp, (100, -40))
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    face.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0)])
    msp.add_text("skipped")
    msp.add_point((3, 3))
    doc.saveas(path)


def add_spline_fit_polyline(msp, origin):
    """A spline-fit POLYLINE (flag 4) as a drafting program leaves it: the frame's control points
    (vertex flag 16) and the fitted points (vertex flag 8) in one vertex list."""
    ox, oy = origin
    frame = [(ox, oy), (ox + 10, oy + 20), (ox + 30, oy - 10), (ox + 40, oy + 10)]
    pl = msp.add_polyline2d([], dxfattribs={"flags": 4})
    pl.append_vertices(frame, dxfattribs={"flags": 16})
    fitted = []
    for i in range(13):
        t = i / 12
        b = [(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3]
        fitted.append((sum(w * p[0] for w, p in zip(b, frame)), sum(w * p[1] for w, p in zip(b, frame))))
    pl.append_vertices(fitted, dxfattribs={"flags": 8})


def r12_entities(path):
    doc = ezdxf.new("R12")
    doc.layers.add("outline")
    msp = doc.modelspace()
    msp.add_line((0, 0), (25, 5), dxfattribs={"layer": "outline"})
    msp.add_arc((10, 10), 5, 30, 300)
    msp.add_arc((30, 10), 4, 45, 45)
    msp.add_circle((-10, -10), 2.5, dxfattribs={"color": 3})
    msp.add_polyline2d([(0, 20, 0.4), (10, 20, 0), (10, 30, -0.7), (0, 30, 0)], format="xyb", close=True)
    add_spline_fit_polyline(msp, (20, 30))
    doc.saveas(path)


def units(folder):
    for code in range(21):
        doc = ezdxf.new("R2000")
        doc.header["$INSUNITS"] = code
        msp = doc.modelspace()
        msp.add_line((0, 0), (2, 1))
        msp.add_arc((1, 1), 0.5, 10, 200)
        msp.add_lwpolyline([(0, 0, 0.3), (1, 0, 0), (1, 1, 0)], format="xyb", close=True)
        doc.saveas(f"{folder}/units_{code}.dxf")


def curves(folder):
    """Repeated vertices carrying bulges, a rational spline with a sharp turn between its samples,
    and ellipses large enough that one cubic per quarter strays from them."""
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    # The zero-length segment at (10, 0) carries a bulge of its own; the half circle to (20, 0) is
    # the repeated vertex's.
    msp.add_lwpolyline([(0, 0, 0), (10, 0, 0.7), (10, 0, -1), (20, 0, 0)], format="xyb")
    msp.add_polyline2d([(0, 10, 0), (10, 10, 0.5), (10, 10, 1), (20, 10, 0), (20, 10, -0.4)], format="xyb",
                       close=True)
    msp.add_lwpolyline([(30, 0, 1), (30, 0, -0.5), (40, 5, 0), (30, 0, 0.2)], format="xyb", close=True)
    msp.add_rational_spline([(0, 20), (1.36, 20.67), (6.57, 28.29), (17.2, 23.69), (30, 20)], [1, 1, 192, 1, 1],
                            degree=3, knots=[0, 0, 0, 0, 0.865, 1, 1, 1, 1])
    msp.add_ellipse((0, -500), major_axis=(400, 0), ratio=0.45)
    msp.add_ellipse((0, -500), major_axis=(-120, 300), ratio=0.3, start_param=0.4, end_param=3.9)
    doc.saveas(f"{folder}/curves.dxf")
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 6
    doc.modelspace().add_ellipse((1, 2), major_axis=(5.7, 1.2), ratio=0.4)
    doc.saveas(f"{folder}/metres.dxf")


def blocks(folder):
    """A drawing made of block references: two INSERTs of one block and one of another in the
    model, an INSERT inside a block's own definition, and one line of its own."""
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    bolt = doc.blocks.new(name="BOLT")
    bolt.add_circle((0, 0), 3)
    plate = doc.blocks.new(name="PLATE")
    plate.add_lwpolyline([(0, 0), (40, 0), (40, 20), (0, 20)], close=True)
    plate.add_blockref("BOLT", (5, 5))
    msp = doc.modelspace()
    msp.add_blockref("BOLT", (10, 10))
    msp.add_blockref("BOLT", (30, 10))
    msp.add_blockref("PLATE", (0, 40))
    msp.add_line((0, 0), (50, 0))
    doc.saveas(f"{folder}/blocks.dxf")


def variants(folder):
    """The R12 drawing with CR LF line ends, and with a UTF-8 byte-order mark."""
    with open(f"{folder}/r12_entities.dxf", "rb") as f:
        text = f.read().replace(b"\r\n", b"\n")
    with open(f"{folder}/r12_entities_crlf.dxf", "wb") as f:
        f.write(text.replace(b"\n", b"\r\n"))
    with open(f"{folder}/r12_entities_bom.dxf", "wb") as f:
        f.write(b"\xef\xbb\xbf" + text)


if __name__ == "__main__":
    if sys.argv[1] == "units":
        units(sys.argv[2])
    elif sys.argv[1] == "curves":
        curves(sys.argv[2])
    elif sys.argv[1] == "blocks":
        blocks(sys.argv[2])
    else:
        folder = sys.argv[1]
        r2000_entities(f"{folder}/r2000_entities.dxf")
        r12_entities(f"{folder}/r12_entities.dxf")
        variants(folder)
