#!/usr/bin/python3
"""Text laid out into outlines and caret stops from fontTools' glyphs, for the text tests.

  text_oracle.py CASE.json

CASE.json: {"font", "text", "size", "align" (0 left, 1 centre, 2 right), "charSpacing",
"lineSpacing", "anchor": [x, y], "rotation", "onCurve", "curve": [[x, y], ...] (straight pieces),
"closed", "curveOffset"}. Prints {"paths": [...], "carets": [[[x, y, byte], ...], ...]}: each path a
list of vertices [x, y, kind (0 line, 3 cubic), c1x, c1y, c2x, c2y], where a vertex's kind and
controls describe the segment that leaves it. Quadratic pieces become cubics by the 2/3 rule;
size is the height of capital H (or 0.7 em without it) and lines are split at line feeds after
carriage returns are removed; kerning comes from the kern table.
"""
import json
import math
import sys

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.ttLib import TTFont


class PathPen(BasePen):
    def __init__(self, glyphset, transform):
        super().__init__(glyphset)
        self.m = transform
        self.paths, self.cur, self.last = [], None, None

    def map(self, p):
        return self.m(p[0], p[1])

    def _moveTo(self, p):
        self.cur = [[*self.map(p), 0, 0, 0, 0, 0]]
        self.last = p

    def _lineTo(self, p):
        self.cur[-1][2:] = [0, 0, 0, 0, 0]
        self.cur.append([*self.map(p), 0, 0, 0, 0, 0])
        self.last = p

    def _curveToOne(self, c1, c2, p):
        a, b = self.map(c1), self.map(c2)
        self.cur[-1][2:] = [3, a[0], a[1], b[0], b[1]]
        self.cur.append([*self.map(p), 0, 0, 0, 0, 0])
        self.last = p

    def _qCurveToOne(self, c, p):
        p0 = self.last
        c1 = (p0[0] + 2 / 3 * (c[0] - p0[0]), p0[1] + 2 / 3 * (c[1] - p0[1]))
        c2 = (p[0] + 2 / 3 * (c[0] - p[0]), p[1] + 2 / 3 * (c[1] - p[1]))
        self._curveToOne(c1, c2, p)

    def _closePath(self):
        v = self.cur
        if len(v) >= 2 and abs(v[-1][0] - v[0][0]) <= 1e-7 and abs(v[-1][1] - v[0][1]) <= 1e-7:
            v.pop()
        if len(v) > 0:
            self.paths.append(v)
        self.cur = None

    _endPath = _closePath


def affine(a, b, c, d, e, f):
    return (a, b, c, d, e, f)


def mul(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def translate(x, y):
    return (1, 0, 0, 1, x, y)


def rotate(t):
    return (math.cos(t), math.sin(t), -math.sin(t), math.cos(t), 0, 0)


def scale(s):
    return (s, 0, 0, s, 0, 0)


def apply(m):
    return lambda x, y: (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


class Layout:
    def __init__(self, case):
        self.c = case
        self.font = TTFont(case["font"])
        self.gs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.order = self.font.getGlyphOrder()
        upem = self.font["head"].unitsPerEm
        cap = 0
        if ord("H") in self.cmap and self.font.getGlyphID(self.cmap[ord("H")]) != 0:
            pen = ControlBoundsPen(self.gs)
            self.gs[self.cmap[ord("H")]].draw(pen)
            if pen.bounds and pen.bounds[3] > 0:
                cap = pen.bounds[3]
        if cap == 0:
            cap = 0.7 * upem
        self.scale = case["size"] / cap if cap > 1 else case["size"]
        self.kern = {}
        if "kern" in self.font:
            for t in self.font["kern"].kernTables:
                if getattr(t, "format", 0) == 0 and (t.coverage & 1):
                    for (l, r), v in t.kernTable.items():
                        self.kern[(l, r)] = v
        hhea = self.font["hhea"]
        asc, desc, gap = hhea.ascent, hhea.descent, hhea.lineGap
        if "OS/2" in self.font:
            os2 = self.font["OS/2"]
            if os2.sTypoAscender != 0 and (os2.fsSelection & 0x80):
                asc, desc, gap = os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap
            elif asc == 0 and os2.usWinAscent != 0:
                asc, desc = os2.usWinAscent, -os2.usWinDescent
        self.asc, self.desc, self.gap = asc, desc, gap

    def glyph(self, ch):
        return self.cmap.get(ord(ch), self.order[0])

    def kerning(self, prev, g):
        if prev is None or self.font.getGlyphID(prev) == 0:
            return 0
        return self.kern.get((prev, g), 0) * self.scale

    def advance(self, g):
        return self.font["hmtx"][g][0] * self.scale * self.c["charSpacing"] / 100

    def width(self, line):
        w, prev = 0, None
        for ch in line:
            g = self.glyph(ch)
            w += self.kerning(prev, g) + self.advance(g)
            prev = g
        return w

    def draw(self, g, m, out):
        pen = PathPen(self.gs, apply(m))
        self.gs[g].draw(pen)
        out.extend(pen.paths)


def point_at(pts, length, closed, d):
    if closed and length > 0:
        d = math.fmod(d, length)
        if d < 0:
            d += length
    dd = min(max(d, 0), length)
    n = len(pts)
    edges = n if closed else n - 1
    p, t = pts[-1 if not closed else 0], (0, 0)
    walked = 0
    for i in range(edges):
        a, b = pts[i], pts[(i + 1) % n]
        el = math.hypot(b[0] - a[0], b[1] - a[1])
        if el <= 0:
            continue
        if walked + el >= dd or i == edges - 1:
            u = (dd - walked) / el
            t = ((b[0] - a[0]) / el, (b[1] - a[1]) / el)
            p = (a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1]))
            break
        walked += el
    if not closed:
        if d > length:
            p = (p[0] + t[0] * (d - length), p[1] + t[1] * (d - length))
        elif d < 0:
            p = (p[0] + t[0] * d, p[1] + t[1] * d)
    return p, t


def main():
    c = json.load(open(sys.argv[1]))
    L = Layout(c)
    text = c["text"].replace("\r", "")
    lines = text.split("\n") if text else []
    paths, carets = [], []
    align = c["align"]
    if not c["onCurve"]:
        step = (L.asc - L.desc + L.gap) * L.scale * c["lineSpacing"] / 100
        place = mul(translate(*c["anchor"]), rotate(c["rotation"]))
        R = rotate(c["rotation"])
        for i, line in enumerate(lines or [""]):
            y = -i * step
            w = L.width(line)
            pen = -w / 2 if align == 1 else -w if align == 2 else 0
            prev, byte, stops = None, 0, []
            for ch in line:
                g = L.glyph(ch)
                pen += L.kerning(prev, g)
                at = apply(R)(pen, y)
                stops.append([c["anchor"][0] + at[0], c["anchor"][1] + at[1], byte])
                if lines:
                    L.draw(g, mul(place, mul(translate(pen, y), scale(L.scale))), paths)
                pen += L.advance(g)
                byte += len(ch.encode("utf-8"))
                prev = g
            at = apply(R)(pen, y)
            stops.append([c["anchor"][0] + at[0], c["anchor"][1] + at[1], len(line.encode("utf-8"))])
            carets.append(stops)
    else:
        pts, closed = c["curve"], c["closed"]
        n = len(pts)
        length = sum(math.hypot(pts[(i + 1) % n][0] - pts[i][0], pts[(i + 1) % n][1] - pts[i][1])
                     for i in range(n if closed else n - 1))
        line = lines[0] if lines else ""
        w = L.width(line)
        anchor = c["curvePos"]
        pen = anchor - (w if align == 2 else w / 2 if align == 1 else 0)
        prev = None
        off = c["curveOffset"]
        for ch in line:
            g = L.glyph(ch)
            pen += L.kerning(prev, g)
            adv = L.advance(g)
            p, t = point_at(pts, length, closed, pen + adv / 2)
            q = (p[0] - t[1] * off, p[1] + t[0] * off)
            m = mul(mul(translate(*q), rotate(math.atan2(t[1], t[0]))), mul(translate(-adv / 2, 0), scale(L.scale)))
            L.draw(g, m, paths)
            pen += adv
            prev = g
    print(json.dumps({"paths": paths, "carets": carets, "scale": L.scale}))


if __name__ == "__main__":
    main()
