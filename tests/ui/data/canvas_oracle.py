#!/usr/bin/python3
"""The Canvas pixel test's reference scene drawn by cairo: white shapes on black, anti-aliased.

  canvas_oracle.py OUT.gray    writes WIDTH x HEIGHT bytes (the coverage, rows top down)

The scene must stay the same as the one the test draws through the Canvas.
"""
import math
import sys

import cairo

WIDTH, HEIGHT = 240, 140
SUB = 8


def rounded(ctx, x, y, w, h, r):
    r = min(r, min(w, h) / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def main():
    # Drawn 8 times larger and averaged down: cairo's own edge sampling leans a few per cent low,
    # which the average of 64 sub-pixels removes.
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH * SUB, HEIGHT * SUB)
    ctx = cairo.Context(surface)
    ctx.scale(SUB, SUB)
    ctx.set_source_rgb(0, 0, 0)
    ctx.paint()
    ctx.set_source_rgb(1, 1, 1)
    # Filled rounded rects; the second's radius of 100 clamps to half its height.
    rounded(ctx, 10, 10, 60, 40, 8)
    ctx.fill()
    rounded(ctx, 80, 10, 30, 20, 100)
    ctx.fill()
    # A rounded outline 2 pixels wide inside its rect: the path inset by 1, radius 6 - 1.
    rounded(ctx, 121, 11, 68, 38, 5)
    ctx.set_line_width(2)
    ctx.stroke()
    # A segment with round ends.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(6)
    ctx.move_to(10, 70)
    ctx.line_to(60, 100)
    ctx.stroke()
    # A ring and a disc.
    ctx.set_line_width(3)
    ctx.new_sub_path()
    ctx.arc(100, 80, 15, 0, 2 * math.pi)
    ctx.stroke()
    ctx.arc(150, 80, 12, 0, 2 * math.pi)
    ctx.fill()
    # An L on whole pixels.
    for x, y in [(165, 60), (195, 60), (195, 70), (175, 70), (175, 110), (165, 110)]:
        ctx.line_to(x, y)
    ctx.close_path()
    ctx.fill()
    # The bow-tie as the two triangles that ear clipping makes of it.
    for tri in [[(200, 130), (200, 100), (230, 130)], [(230, 130), (230, 100), (200, 130)]]:
        for x, y in tri:
            ctx.line_to(x, y)
        ctx.close_path()
        ctx.fill()
    surface.flush()
    data = surface.get_data()
    stride = surface.get_stride()
    red = bytes(data)[2::4]  # red of little-endian BGRA; rows have no padding at this width
    assert stride == WIDTH * SUB * 4
    out = bytearray()
    for y in range(HEIGHT):
        sums = [0] * WIDTH
        for sy in range(SUB):
            row = red[(y * SUB + sy) * WIDTH * SUB:(y * SUB + sy + 1) * WIDTH * SUB]
            for x in range(WIDTH):
                sums[x] += sum(row[x * SUB:(x + 1) * SUB])
        out += bytes((v + SUB * SUB // 2) // (SUB * SUB) for v in sums)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
