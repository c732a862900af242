#!/usr/bin/python3
"""Which cell centres lie inside the cutting regions, by shapely.

    /usr/bin/python3 cut_cells.py inside QUESTION

QUESTION lines: "entry" starts the rings of one object, "ring x y x y ..." adds a ring to it, and
"cell K x y" asks about a point. A point is inside when, for some entry, an odd number of that
entry's rings contain it (a ring inside a ring of the same object is a hole; separate objects that
overlap both count). Answers: "cellK 1" or "cellK 0".
"""
import sys

from shapely.geometry import Point, Polygon


def main():
    entries = []
    cells = []
    for line in open(sys.argv[2]):
        f = line.split()
        if not f:
            continue
        if f[0] == "entry":
            entries.append([])
        elif f[0] == "ring":
            v = [float(x) for x in f[1:]]
            entries[-1].append(Polygon(list(zip(v[0::2], v[1::2]))))
        elif f[0] == "cell":
            cells.append((f[1], float(f[2]), float(f[3])))
    for k, x, y in cells:
        p = Point(x, y)
        inside = any(sum(1 for ring in rings if ring.contains(p)) % 2 == 1 for rings in entries)
        print(f"cell{k} {1 if inside else 0}")


if __name__ == "__main__":
    main()
