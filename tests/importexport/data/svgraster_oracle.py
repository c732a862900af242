"""Oracle for anti-aliased ring fills: python3-shapely's exact area of a region in every pixel.

Usage: /usr/bin/python3 svgraster_oracle.py areas QUESTION

The question has blocks of lines:
  case NAME W H        a raster of W x H pixels, pixel (i, j) the square [i, i+1] x [j, j+1]
  fill x y x y ...     a ring whose inside is added to the region
  hole x y x y ...     a ring whose inside is taken out of the region (after all fills)
For each case it prints, for every pixel of the raster, "NAME.i.j AREA", the region's area in
the pixel: rings that overlap count once.
"""
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def ring(values):
    return Polygon(list(zip(values[0::2], values[1::2]))).buffer(0)


def answer(name, w, h, fills, holes):
    region = unary_union(fills) if fills else Polygon()
    if holes:
        region = region.difference(unary_union(holes))
    for j in range(h):
        for i in range(w):
            pixel = box(i, j, i + 1, j + 1)
            print(f"{name}.{i}.{j} {region.intersection(pixel).area:.9f}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "areas":
        sys.exit("usage: svgraster_oracle.py areas QUESTION")
    case = None
    with open(sys.argv[2]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "case":
                if case:
                    answer(*case)
                case = (parts[1], int(parts[2]), int(parts[3]), [], [])
            elif parts[0] in ("fill", "hole"):
                poly = ring([float(v) for v in parts[1:]])
                (case[3] if parts[0] == "fill" else case[4]).append(poly)
    if case:
        answer(*case)


main()
