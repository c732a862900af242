#!/usr/bin/python3
"""Makes star_shape.txt: a five-pointed star with a square hole, and for every lattice cell near its
outline the exact distance from the cell centre to the outline (both rings) and whether the centre
lies inside, from python3-shapely (GEOS).

    /usr/bin/python3 gen_star_shape.py > star_shape.txt

Lattice: origin (0, 0), cell 0.5 mm; cell (i, j) has its centre at ((i + 0.5) 0.5, (j + 0.5) 0.5).
Format:
    cell 0.5
    ring <x y ...>            (outer ring, then the hole; no repeated closing point)
    c <i> <j> <distance> <inside 0|1>   (cells whose centre lies within 1.5 cells of the outline)
"""
import math

from shapely.geometry import Point, Polygon

CELL = 0.5


def star(cx, cy, outer, inner, points, rot):
    pts = []
    for k in range(2 * points):
        r = outer if k % 2 == 0 else inner
        a = rot + math.pi / 2 + k * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def main():
    outer = star(10.13, 9.87, 8.0, 3.6, 5, 0.1)
    hole = [(9.2, 9.1), (9.2, 10.7), (10.9, 10.7), (10.9, 9.1)]  # clockwise
    poly = Polygon(outer, [hole])
    print(f"cell {CELL!r}")
    for ring in (outer, hole):
        print("ring " + " ".join(f"{x!r} {y!r}" for p in ring for x, y in [p]))
    minx, miny, maxx, maxy = poly.bounds
    for j in range(int(miny / CELL) - 3, int(maxy / CELL) + 4):
        for i in range(int(minx / CELL) - 3, int(maxx / CELL) + 4):
            p = Point((i + 0.5) * CELL, (j + 0.5) * CELL)
            d = poly.boundary.distance(p)
            if d < 1.5 * CELL:
                print(f"c {i} {j} {d!r} {int(poly.contains(p))}")


if __name__ == "__main__":
    main()
