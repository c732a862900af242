#!/usr/bin/python3
"""Oracle of the Trace Image form's tests.

draw FILE: FILE names the picture to write and which: "<out> four" (three black discs and a black
square on white, 400 x 300) or "<out> one" (one dark grey disc on white, 200 x 150). The picture is
written as raw RGBA rows, top row first; the answers are its width and height.

areas FILE: FILE holds the traced outlines in design millimetres (the picture placed with its lower
left corner at (0, 0), one pixel a millimetre), one outline a line of "x y x y ...". For each shape
of the "four" picture the answer "ratioK" is the area of the outline holding the shape's centre over
the shape's area, as shapely measures them; "count" is the number of outlines.
"""
import sys

from PIL import Image, ImageDraw
from shapely.geometry import Point, Polygon, box

FOUR_W, FOUR_H = 400, 300
# Discs (centre x, centre y, radius) and the square (left, top, side), in pixels from the top left.
DISCS = [(80, 80, 40), (200, 80, 30), (320, 90, 45)]
SQUARE = (150, 170, 100)


def draw(request):
    out, which = request.split()
    if which == "four":
        img = Image.new("RGBA", (FOUR_W, FOUR_H), (255, 255, 255, 255))
        d = ImageDraw.Draw(img)
        for cx, cy, r in DISCS:
            # Pixel i covers [i, i + 1], so these boxes cover the disc of radius r about (cx, cy).
            d.ellipse([cx - r, cy - r, cx + r - 1, cy + r - 1], fill=(0, 0, 0, 255))
        x, y, s = SQUARE
        d.rectangle([x, y, x + s - 1, y + s - 1], fill=(0, 0, 0, 255))
    else:
        img = Image.new("RGBA", (200, 150), (255, 255, 255, 255))
        ImageDraw.Draw(img).ellipse([60, 35, 139, 114], fill=(64, 64, 64, 255))
    with open(out, "wb") as f:
        f.write(img.tobytes())
    print("width", img.width)
    print("height", img.height)


def shapes():
    out = [Point(cx, FOUR_H - cy).buffer(r, 256) for cx, cy, r in DISCS]
    x, y, s = SQUARE
    out.append(box(x, FOUR_H - (y + s), x + s, FOUR_H - y))
    return out


def areas(path):
    outlines = []
    with open(path) as f:
        for line in f:
            v = [float(t) for t in line.split()]
            if len(v) >= 6:
                outlines.append(Polygon(list(zip(v[0::2], v[1::2]))))
    print("count", len(outlines))
    for k, shape in enumerate(shapes()):
        centre = shape.centroid
        held = [o for o in outlines if o.contains(centre)]
        print("ratio%d" % k, held[0].area / shape.area if len(held) == 1 else 0)


if __name__ == "__main__":
    mode, question = sys.argv[1], sys.argv[2]
    with open(question) as f:
        text = f.read()
    if mode == "draw":
        draw(text)
    else:
        areas(question)
