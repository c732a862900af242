#!/usr/bin/python3
"""Area of the union of letters, from shapely, for the text welding test.

  union_area.py GLYPHS.json

GLYPHS.json: a list of letters, each a list of rings [[x, y], ...]; a letter is the even-odd
region of its rings (an outline and its holes). Prints the area of the union of the letters.
"""
import json
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def main():
    letters = []
    for rings in json.load(open(sys.argv[1])):
        region = None
        for ring in rings:
            p = Polygon(ring).buffer(0)
            region = p if region is None else region.symmetric_difference(p)
        if region is not None:
            letters.append(region)
    print(json.dumps(unary_union(letters).area))


if __name__ == "__main__":
    main()
