#!/usr/bin/python3
"""Writes the pictures of the image component tests into the folder given as the only argument.

Run by the tests themselves: /usr/bin/python3 gen_pictures.py <folder>
"""
import os
import sys

from PIL import Image

out = sys.argv[1]

Image.new("RGB", (4, 4), (255, 255, 255)).save(os.path.join(out, "white.png"))

half = Image.new("L", (4, 8), 255)
for y in range(4):
    for x in range(4):
        half.putpixel((x, y), 0)  # the top four rows are black
half.save(os.path.join(out, "tophalf.png"))

Image.new("RGB", (1, 1), (100, 150, 200)).save(os.path.join(out, "one.png"))

# White pixels at opacities 0, 128, 127 and 255; the transparent one stores black.
alpha = Image.new("RGBA", (4, 1))
for x, px in enumerate([(0, 0, 0, 0), (255, 255, 255, 128), (255, 255, 255, 127), (255, 255, 255, 255)]):
    alpha.putpixel((x, 0), px)
alpha.save(os.path.join(out, "alpha.png"))
