#!/usr/bin/python3
# The outline of a part's raised cells, as python3-shapely sees it: the union of the cells as
# squares, compared with the rings the program traced (read even-odd, so that holes count).
# Usage: outline_oracle.py outline QUESTION_FILE
# The question: "cell C", "origin X Y", "cells i,j i,j ...", "rings x y;x y|x y;...".
# Answers: "cells" and "ours" (areas), "perimeter" (of the cells' union), "xor" (area of the
# symmetric difference) and "hausdorff" (between the two boundaries).
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def main():
    mode, path = sys.argv[1], sys.argv[2]
    assert mode == "outline"
    fields = {}
    with open(path) as f:
        for line in f:
            key, _, rest = line.strip().partition(" ")
            fields[key] = rest
    cell = float(fields["cell"])
    ox, oy = (float(v) for v in fields["origin"].split())
    squares = []
    for item in fields["cells"].split():
        i, j = (int(v) for v in item.split(","))
        squares.append(box(ox + i * cell, oy + j * cell, ox + (i + 1) * cell, oy + (j + 1) * cell))
    cells = unary_union(squares)
    ours = Polygon()
    for ring in fields["rings"].split("|"):
        points = [tuple(float(v) for v in p.split()) for p in ring.split(";")]
        if len(points) >= 3:
            ours = ours.symmetric_difference(Polygon(points).buffer(0))
    print("cells", cells.area)
    print("ours", ours.area)
    print("perimeter", cells.length)
    print("xor", cells.symmetric_difference(ours).area)
    print("hausdorff", cells.boundary.hausdorff_distance(ours.boundary))


main()
