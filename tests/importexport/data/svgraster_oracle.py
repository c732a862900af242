"""Oracle for anti-aliased ring fills: python3-shapely's exact area of a region in every pixel.

Usage: /usr/bin/python3 svgraster_oracle.py areas QUESTION

The question has blocks of lines:
  case NAME W H        a raster of W x H pixels, pixel (i, j) the square [i, i+1] x [j, j+1]
  fill x y x y ...     a ring whose inside is added to the region
  hole x y x y ...     a ring whose inside is taken out of the region (after all fills)
For each case it prints, for every pixel of the raster, "NAME.i.j AREA", the region's area in
the pixel, and "NAME.sum.i.j COVER": the areas of all rings in the pixel, each signed by the way
the ring turns, added up, and the sum's magnitude limited to 1 (rings that overlap inside one
pixel count twice there before the limit).
"""
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def ring(values):
    pts = list(zip(values[0::2], values[1::2]))
    turn = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))
    return Polygon(pts).buffer(0), 1 if turn > 0 else -1


def answer(name, w, h, fills, holes):
    region = unary_union([p for p, _ in fills]) if fills else Polygon()
    if holes:
        region = region.difference(unary_union([p for p, _ in holes]))
    for j in range(h):
        for i in range(w):
            pixel = box(i, j, i + 1, j + 1)
            print(f"{name}.{i}.{j} {region.intersection(pixel).area:.9f}")
            total = sum(sign * p.intersection(pixel).area for p, sign in fills + holes)
            print(f"{name}.sum.{i}.{j} {min(abs(total), 1.0):.9f}")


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
