"""Oracles of the Smart Cut and Fillet tests, built independently of the program.

  crossings_oracle.py outline FONT TEXT SIZE X Y OUT
      writes the outline contours of TEXT set in FONT (fontTools) at SIZE mm with its pen at (X, Y):
      [[["M", x, y], ["L", x, y], ["Q", cx, cy, x, y], ["C", ...], ...], ...], every contour closed.
  crossings_oracle.py cross IN OUT
      IN: [{"target": {"points": [[x, y], ...], "closed": bool}, "cutters": [same, ...]}, ...] of
      flattened polylines; writes for each entry the points where its cutters cross its target
      (shapely).
  crossings_oracle.py area IN OUT
      IN: [[[x, y], ...], ...] closed rings; writes the area of each (shapely).
"""
import json
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from shapely.geometry import LinearRing, LineString, Polygon
from shapely.ops import unary_union


class Recorder(BasePen):
    def __init__(self, glyphset, scale, x, y):
        super().__init__(glyphset)
        self.contours, self.scale, self.x, self.y = [], scale, x, y

    def p(self, pt):
        return [self.x + pt[0] * self.scale, self.y + pt[1] * self.scale]

    def _moveTo(self, pt):
        self.contours.append([["M"] + self.p(pt)])

    def _lineTo(self, pt):
        self.contours[-1].append(["L"] + self.p(pt))

    def _qCurveToOne(self, c, pt):
        self.contours[-1].append(["Q"] + self.p(c) + self.p(pt))

    def _curveToOne(self, c1, c2, pt):
        self.contours[-1].append(["C"] + self.p(c1) + self.p(c2) + self.p(pt))

    def _closePath(self):
        pass


def outline(font_path, text, size, x, y):
    font = TTFont(font_path)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = size / font["head"].unitsPerEm
    out = []
    for ch in text:
        name = cmap[ord(ch)]
        pen = Recorder(glyphs, scale, x, y)
        glyphs[name].draw(pen)
        out.extend(pen.contours)
        x += glyphs[name].width * scale
    return out


def geometry(item):
    pts = [tuple(p) for p in item["points"]]
    return LinearRing(pts) if item["closed"] else LineString(pts)


def points_of(g):
    if g.is_empty:
        return []
    if g.geom_type == "Point":
        return [[g.x, g.y]]
    if hasattr(g, "geoms"):
        out = []
        for part in g.geoms:
            out.extend(points_of(part))
        return out
    # A shared stretch: its ends stand for it.
    return [list(g.coords[0]), list(g.coords[-1])]


def cross(cases):
    out = []
    for case in cases:
        target = geometry(case["target"])
        cutters = unary_union([geometry(c) for c in case["cutters"]])
        out.append(points_of(target.intersection(cutters)))
    return out


def main():
    mode = sys.argv[1]
    if mode == "outline":
        result = outline(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
        dest = sys.argv[7]
    else:
        with open(sys.argv[2]) as f:
            cases = json.load(f)
        dest = sys.argv[3]
        if mode == "cross":
            result = cross(cases)
        else:
            result = [Polygon(r).area for r in cases]
    with open(dest, "w") as f:
        json.dump(result, f)


main()
