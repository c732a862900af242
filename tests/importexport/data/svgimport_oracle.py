"""Oracle for SVG import: python3-svgelements places the shapes of a drawing on the page.

Usage: /usr/bin/python3 svgimport_oracle.py bbox QUESTION

QUESTION is an SVG file. For every shape element with an id it prints the box of the shape with
all transforms and the viewBox applied, measured on points sampled densely along its path (the
library's own bbox() bounds some transformed curves loosely), as fractions of the page's width and height with y up from
the page's bottom edge (so that no unit constant of either side enters the comparison):
  ID.minx ID.miny ID.maxx ID.maxy
"""
import sys

import numpy as np
from svgelements import SVG, Move, Path, Shape

def main():
    mode, question = sys.argv[1], sys.argv[2]
    assert mode == "bbox", mode
    svg = SVG.parse(question)
    w, h = svg.width, svg.height
    for element in svg.elements():
        if not isinstance(element, Shape) or not element.id:
            continue
        segs = [s for s in abs(Path(element)) if not isinstance(s, Move) and s.start is not None]
        if not segs:
            continue
        t = np.linspace(0.0, 1.0, 20001)
        pts = np.concatenate([np.asarray(s.npoint(t), dtype=float).reshape(-1, 2) for s in segs])
        x0, y0 = pts.min(axis=0)
        x1, y1 = pts.max(axis=0)
        print(f"{element.id}.minx {x0 / w:.15g}")
        print(f"{element.id}.maxx {x1 / w:.15g}")
        print(f"{element.id}.miny {1 - y1 / h:.15g}")
        print(f"{element.id}.maxy {1 - y0 / h:.15g}")


if __name__ == "__main__":
    main()
