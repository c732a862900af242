#!/usr/bin/python3
"""Glyph edges of one line of left-aligned text, from fontTools, for the Text tool's tests.

  glyph_edges.py edges QUESTION.json

QUESTION.json: {"font": path, "text": one line, "size": height of capital H in mm, "x", "y": the
anchor on the baseline}. Prints "name value" lines: "edgeN" the x of the left edge of character N
(edge of the last character + 1 is the line's end), "ascent" and "descent" in mm (descent negative),
"baseline" the y of the baseline. Advances come from hmtx, pairs from the kern table's horizontal
format-0 subtables (as the program reads them), the scale from the outline of capital H.
"""
import json
import sys

from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.ttLib import TTFont


def main():
    q = json.load(open(sys.argv[2]))
    font = TTFont(q["font"])
    gs = font.getGlyphSet()
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    pen = ControlBoundsPen(gs)
    gs[cmap[ord("H")]].draw(pen)
    scale = q["size"] / pen.bounds[3]
    kern = {}
    if "kern" in font:
        for t in font["kern"].kernTables:
            if getattr(t, "format", 0) == 0 and (t.coverage & 1):
                kern.update(t.kernTable)
    hhea = font["hhea"]
    asc, desc = hhea.ascent, hhea.descent
    os2 = font["OS/2"]
    if os2.sTypoAscender != 0 and (os2.fsSelection & 0x80):
        asc, desc = os2.sTypoAscender, os2.sTypoDescender
    x, prev = q["x"], None
    for i, ch in enumerate(q["text"]):
        g = cmap.get(ord(ch), order[0])
        if prev is not None and font.getGlyphID(prev) != 0:
            x += kern.get((prev, g), 0) * scale
        print("edge%d %.12f" % (i, x))
        x += font["hmtx"][g][0] * scale
        prev = g
    print("edge%d %.12f" % (len(q["text"]), x))
    print("ascent %.12f" % (asc * scale))
    print("descent %.12f" % (desc * scale))
    print("baseline %.12f" % q["y"])


main()
