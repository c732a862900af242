#!/usr/bin/python3
"""Exact pixel coverage of rings, from shapely, for the coverage rasteriser's tests.

  coverage_oracle.py CASES.json

CASES.json holds a list of {"w", "h", "rings": [[[x, y], ...], ...]}. For every case the answer is
the integral of the winding number over each pixel (row by row): the sum, over every edge (a, b) of
every ring, of the signed area of the triangle (origin, a, b) intersected with the pixel square.
For rings that do not overlap this is the covered area of the pixel, signed by orientation.
"""
import json
import sys

from shapely.geometry import Polygon, box


def winding_integrals(w, h, rings):
    out = [0.0] * (w * h)
    for ring in rings:
        n = len(ring)
        for i in range(n):
            a, b = ring[i], ring[(i + 1) % n]
            cross = a[0] * b[1] - a[1] * b[0]
            if cross == 0:
                continue
            tri = Polygon([(0, 0), tuple(a), tuple(b)])
            sign = 1.0 if cross > 0 else -1.0
            minx, miny, maxx, maxy = tri.bounds
            for y in range(max(0, int(miny) - 1), min(h, int(maxy) + 2)):
                for x in range(max(0, int(minx) - 1), min(w, int(maxx) + 2)):
                    area = tri.intersection(box(x, y, x + 1, y + 1)).area
                    if area:
                        out[y * w + x] += sign * area
    return out


def main():
    cases = json.load(open(sys.argv[1]))
    print(json.dumps([winding_integrals(c["w"], c["h"], c["rings"]) for c in cases]))


if __name__ == "__main__":
    main()
