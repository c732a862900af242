"""Oracle for the SVG writer's rendering: reads a PNG that rsvg-convert made and tells how dark
the picture is near given points.

Usage: /usr/bin/python3 ink_oracle.py ink QUESTION

QUESTION lines: "png PATH", then "pt NAME X Y" with X, Y in pixels (y down). For each point it
prints "NAME DARKNESS": 255 minus the darkest grey value within two pixels of the point.
"""
import sys

from PIL import Image


def main():
    mode, question = sys.argv[1], sys.argv[2]
    assert mode == "ink", mode
    img = None
    with open(question, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "png":
                img = Image.open(parts[1]).convert("L")
                print(f"size.w {img.width}")
                print(f"size.h {img.height}")
            elif parts[0] == "pt":
                name, x, y = parts[1], float(parts[2]), float(parts[3])
                darkest = 255
                for dy in range(-2, 3):
                    for dx in range(-2, 3):
                        px, py = int(round(x)) + dx, int(round(y)) + dy
                        if 0 <= px < img.width and 0 <= py < img.height:
                            darkest = min(darkest, img.getpixel((px, py)))
                print(f"{name} {255 - darkest}")


if __name__ == "__main__":
    main()
