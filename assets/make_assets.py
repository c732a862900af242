#!/usr/bin/python3
"""Makes the program icon files and the starter clipart in this folder.

Run from anywhere: /usr/bin/python3 assets/make_assets.py   (needs python3-pil)
The icon is drawn at 1024 pixels and scaled down, so every size comes from one picture.
"""
import math
import os

from PIL import Image, ImageDraw

here = os.path.dirname(os.path.abspath(__file__))


def icon(size=1024):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    m = size // 16
    d.rounded_rectangle([m, m, size - m, size - m], radius=size // 6, fill=(45, 127, 224, 255))
    # A cutter's path: an M traced by one stroke, with the bit at its end.
    w = size // 14
    pts = [(0.25, 0.72), (0.25, 0.30), (0.5, 0.55), (0.75, 0.30), (0.75, 0.72)]
    d.line([(x * size, y * size) for x, y in pts], fill=(255, 255, 255, 255), width=w, joint="curve")
    r = size // 11
    cx, cy = 0.75 * size, 0.72 * size
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(255, 200, 60, 255))
    return im


def write_icons():
    big = icon()
    for px, name in [(256, "icon.png"), (128, "icon_128.png"), (16, "icon_16.png"), (32, "icon_32.png"),
                     (48, "icon_48.png"), (512, "icon_512.png"), (64, "icon_64.png")]:
        big.resize((px, px), Image.LANCZOS).save(os.path.join(here, name), optimize=True)
    big.resize((256, 256), Image.LANCZOS).save(os.path.join(here, "mirsel.ico"),
                                              sizes=[(16, 16), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)])
    big.resize((1024, 1024), Image.LANCZOS).save(os.path.join(here, "mirsel.icns"))


def svg(w, h, d):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%gmm" height="%gmm" viewBox="0 0 %g %g">\n'
            '<path d="%s" fill="none" stroke="black" stroke-width="0.3"/>\n</svg>\n' % (w, h, w, h, d))


def poly(points):
    return "M" + " L".join("%g %g" % (round(x, 3), round(y, 3)) for x, y in points) + " Z"


def gear(teeth=12, ro=20, ri=16.5):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = ro if i % 4 in (1, 2) else ri
        pts.append((20 + r * math.cos(a), 20 + r * math.sin(a)))
    return poly(pts) + " M26 20 A6 6 0 1 0 14 20 A6 6 0 1 0 26 20 Z"


def star():
    pts = []
    for i in range(10):
        a = -math.pi / 2 + math.pi * i / 5
        r = 20 if i % 2 == 0 else 8
        pts.append((20 + r * math.cos(a), 21 + r * math.sin(a)))
    return poly(pts)


def hexagon():
    return poly([(20 + 20 * math.cos(math.pi * i / 3), 17.5 + 17.32 * math.sin(math.pi * i / 3)) for i in range(6)])


CLIPS = {
    "Arrows/Arrow_right.svg": svg(40, 24, poly([(0, 8), (26, 8), (26, 0), (40, 12), (26, 24), (26, 16), (0, 16)])),
    "Arrows/Chevron.svg": svg(24, 40, poly([(0, 0), (10, 0), (24, 20), (10, 40), (0, 40), (14, 20)])),
    "Arrows/Double_arrow.svg": svg(48, 20, poly([(0, 10), (12, 0), (12, 6), (36, 6), (36, 0), (48, 10), (36, 20),
                                                 (36, 14), (12, 14), (12, 20)])),
    "Frames/Plaque.svg": svg(80, 50, "M10 0 L70 0 A10 10 0 0 0 80 10 L80 40 A10 10 0 0 0 70 50 L10 50 "
                                     "A10 10 0 0 0 0 40 L0 10 A10 10 0 0 0 10 0 Z "
                                     "M12 5 L68 5 A7 7 0 0 0 75 12 L75 38 A7 7 0 0 0 68 45 L12 45 "
                                     "A7 7 0 0 0 5 38 L5 12 A7 7 0 0 0 12 5 Z"),
    "Frames/Plaque.txt": "Sign plaque with scalloped corners and an inner border\n",
    "Frames/Rounded_label.svg": svg(80, 30, "M15 0 L65 0 A15 15 0 0 1 65 30 L15 30 A15 15 0 0 1 15 0 Z"),
    "Shapes/Gear.svg": svg(40, 40, gear()),
    "Shapes/Gear.txt": "Gear with twelve teeth and a round bore\n",
    "Shapes/Heart.svg": svg(40, 36, "M20 36 C8 26 0 19 0 10 C0 4 5 0 10 0 C14 0 18 2 20 6 "
                                    "C22 2 26 0 30 0 C35 0 40 4 40 10 C40 19 32 26 20 36 Z"),
    "Shapes/Hexagon.svg": svg(40, 35, hexagon()),
    "Shapes/Leaf.svg": svg(40, 24, "M0 12 C8 0 28 -2 40 12 C28 26 8 24 0 12 Z M4 12 L34 12"),
    "Shapes/Star.svg": svg(40, 40, star()),
}


def write_clipart():
    for name, text in CLIPS.items():
        path = os.path.join(here, "clipart", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    write_icons()
    write_clipart()
