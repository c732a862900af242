#!/usr/bin/python3
"""The twenty-two icons whose coordinates are given in full, drawn by cairo at 48 pixels.

  icons_oracle.py OUT.gray    writes 1408 x 64 bytes (white coverage on black, rows top down)

Cell i (64 x 64 pixels) holds icon i of the list below in the 48-pixel square at (i * 64 + 8, 8).
Lines and the segments of polylines have round ends (the Canvas draws each segment as a capsule);
rings are circles stroked on their radius; filled rectangles have a corner radius of 0.03 of the
side. Each primitive is rasterised on its own and laid over the pixels drawn before it, as the
Canvas blends once per primitive. The coordinates are those of the icon table, in the unit square,
y down.
"""
import math
import sys

import cairo
import numpy

sys.dont_write_bytecode = True  # the shared shape comes from the test data folder; leave it clean
from canvas_oracle import rounded  # noqa: E402

CELL, MARGIN, SIDE = 64, 8, 48
SUB = 8
W = 0.085 * SIDE


class Icon:
    """One cell: every primitive drawn 8 times larger on a fresh surface, averaged down, and laid
    over the cell's coverage so far."""

    def __init__(self):
        self.ox = MARGIN
        self.oy = MARGIN
        self.coverage = numpy.zeros((CELL, CELL))
        self.ctx = None

    def begin(self):
        self.surface = cairo.ImageSurface(cairo.FORMAT_A8, CELL * SUB, CELL * SUB)
        ctx = cairo.Context(self.surface)
        ctx.scale(SUB, SUB)
        ctx.set_source_rgba(0, 0, 0, 1)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        self.ctx = ctx
        return ctx

    def end(self):
        self.surface.flush()
        stride = self.surface.get_stride()
        a = numpy.frombuffer(self.surface.get_data(), dtype=numpy.uint8).reshape(CELL * SUB, stride)
        a = a[:, :CELL * SUB].astype(numpy.float64) / 255.0
        c = a.reshape(CELL, SUB, CELL, SUB).mean(axis=(1, 3))
        self.coverage = c + self.coverage * (1 - c)

    def p(self, u, v):
        return self.ox + u * SIDE, self.oy + v * SIDE

    def line(self, a, b, k=1.0):
        ctx = self.begin()
        ctx.set_line_width(k * W)
        ctx.move_to(*self.p(*a))
        ctx.line_to(*self.p(*b))
        ctx.stroke()
        self.end()

    def polyline(self, pts, closed, k=1.0):
        segs = list(zip(pts, pts[1:]))
        if closed:
            segs.append((pts[-1], pts[0]))
        for a, b in segs:
            self.line(a, b, k)

    def ring(self, c, r, k=1.0):
        ctx = self.begin()
        ctx.set_line_width(k * W)
        ctx.new_sub_path()
        ctx.arc(*self.p(*c), r * SIDE, 0, 2 * math.pi)
        ctx.stroke()
        self.end()

    def dot(self, c, r):
        ctx = self.begin()
        ctx.new_sub_path()
        ctx.arc(*self.p(*c), r * SIDE, 0, 2 * math.pi)
        ctx.fill()
        self.end()

    def fill_rect(self, x, y, w, h):
        ctx = self.begin()
        x, y = self.p(x, y)
        rounded(ctx, x, y, w * SIDE, h * SIDE, 0.03 * SIDE)
        ctx.fill()
        self.end()

    def polygon(self, pts):
        ctx = self.begin()
        ctx.move_to(*self.p(*pts[0]))
        for q in pts[1:]:
            ctx.line_to(*self.p(*q))
        ctx.close_path()
        ctx.fill()
        self.end()


def new(i):
    i.polyline([(0.25, 0.1), (0.6, 0.1), (0.78, 0.28), (0.78, 0.9), (0.25, 0.9)], True)
    i.line((0.6, 0.1), (0.6, 0.28))
    i.line((0.6, 0.28), (0.78, 0.28))


def zoom_out(i):
    i.ring((0.42, 0.42), 0.28)
    i.line((0.63, 0.63), (0.88, 0.88), 1.6)
    i.line((0.3, 0.42), (0.54, 0.42))


def zoom_in(i):
    zoom_out(i)
    i.line((0.42, 0.3), (0.42, 0.54))


def hook(sign, cx):
    out = []
    for k in range(11):
        a = -math.pi / 2 + k * math.pi / 10
        out.append((cx + sign * 0.17 * math.cos(a), 0.62 + 0.17 * math.sin(a)))
    return out


def undo(i):
    for end in [(0.6, 0.45), (0.38, 0.27), (0.38, 0.63)]:
        i.line((0.2, 0.45), end)
    i.polyline(hook(1, 0.6), False)


def redo(i):
    for end in [(0.4, 0.45), (0.62, 0.27), (0.62, 0.63)]:
        i.line((0.8, 0.45), end)
    i.polyline(hook(-1, 0.4), False)


def settings(i):
    for k in range(8):
        a = k * 2 * math.pi * 0.125
        i.line((0.5 + 0.22 * math.cos(a), 0.5 + 0.22 * math.sin(a)),
               (0.5 + 0.38 * math.cos(a), 0.5 + 0.38 * math.sin(a)), 1.6)
    i.ring((0.5, 0.5), 0.22, 1.2)
    i.dot((0.5, 0.5), 0.08)


def lock(i, shift=0.0):
    i.fill_rect(0.22, 0.45, 0.56, 0.42)
    pts = []
    for k in range(13):
        a = math.pi + k * math.pi / 12
        pts.append((0.5 + 0.2 * math.cos(a) + shift, 0.45 + 0.22 * math.sin(a)))
    i.polyline(pts, False)


ICONS = [
    new,
    zoom_in,
    zoom_out,
    undo,
    redo,
    lambda i: i.polygon([(0.25, 0.12), (0.25, 0.78), (0.42, 0.62), (0.55, 0.9), (0.66, 0.85), (0.53, 0.58),
                         (0.76, 0.56)]),
    lambda i: i.polygon([(0.3, 0.2), (0.3, 0.8), (0.8, 0.5)]),
    lambda i: (i.fill_rect(0.28, 0.2, 0.15, 0.6), i.fill_rect(0.57, 0.2, 0.15, 0.6)),
    lambda i: i.fill_rect(0.25, 0.25, 0.5, 0.5),
    settings,
    lock,
    lambda i: lock(i, 0.18),
    lambda i: (i.line((0.2, 0.5), (0.8, 0.5), 1.3), i.line((0.5, 0.2), (0.5, 0.8), 1.3)),
    lambda i: i.line((0.2, 0.5), (0.8, 0.5), 1.3),
    lambda i: (i.line((0.25, 0.25), (0.75, 0.75), 1.3), i.line((0.75, 0.25), (0.25, 0.75), 1.3)),
    lambda i: i.polyline([(0.18, 0.52), (0.4, 0.74), (0.82, 0.3)], False, 1.6),
    lambda i: i.polyline([(0.25, 0.38), (0.5, 0.63), (0.75, 0.38)], False, 1.4),
    lambda i: i.polyline([(0.38, 0.25), (0.63, 0.5), (0.38, 0.75)], False, 1.4),
    lambda i: i.polyline([(0.25, 0.62), (0.5, 0.37), (0.75, 0.62)], False, 1.4),
    lambda i: i.polyline([(0.62, 0.25), (0.37, 0.5), (0.62, 0.75)], False, 1.4),
    lambda i: (i.polyline([(0.5, 0.12), (0.9, 0.85), (0.1, 0.85)], True), i.line((0.5, 0.38), (0.5, 0.62), 1.4),
               i.dot((0.5, 0.73), 0.06)),
    lambda i: (i.ring((0.5, 0.5), 0.38), i.dot((0.5, 0.33), 0.06), i.line((0.5, 0.45), (0.5, 0.7), 1.4)),
]


def main():
    cells = []
    for draw in ICONS:
        icon = Icon()
        draw(icon)
        cells.append(icon.coverage)
    strip = numpy.concatenate(cells, axis=1)
    out = numpy.floor(strip * 255 + 0.5).astype(numpy.uint8)
    with open(sys.argv[1], "wb") as f:
        f.write(out.tobytes())


if __name__ == "__main__":
    main()
