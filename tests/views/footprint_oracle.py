#!/usr/bin/python3
"""Reference for component boundary vectors: the mask's cells as squares united by shapely.

Usage: footprint_oracle.py compare QUESTION; the answers are "name value" lines.
  QUESTION: "cell SIZE", any number of "square x0 y0" (the lower-left corner of a mask cell), then
  any number of rings "ring x y x y ..." (the traced boundary, in millimetres).
  Answers: "mask.area", "mask.perimeter", "rings.area" (the rings united), "differ.area" (the area
  of the symmetric difference), "rings.valid" (1 when every ring is a valid polygon).
"""
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def main():
    cell = 1.0
    squares = []
    rings = []
    with open(sys.argv[2]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "cell":
                cell = float(w[1])
            elif w[0] == "square":
                x, y = float(w[1]), float(w[2])
                squares.append(box(x, y, x + cell, y + cell))
            elif w[0] == "ring":
                v = [float(t) for t in w[1:]]
                rings.append(Polygon(list(zip(v[0::2], v[1::2]))))
    mask = unary_union(squares)
    traced = unary_union(rings)
    print("mask.area", mask.area)
    print("mask.perimeter", mask.length)
    print("rings.area", traced.area)
    print("differ.area", mask.symmetric_difference(traced).area)
    print("rings.valid", 1 if all(r.is_valid for r in rings) else 0)


if __name__ == "__main__":
    main()
