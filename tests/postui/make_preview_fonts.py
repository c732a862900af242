#!/usr/bin/python3
"""Writes the font preview tests' fixture fonts into a folder (the tests' HOME/.fonts).

    /usr/bin/python3 make_preview_fonts.py FOLDER

Every glyph with an outline is a plain rectangle. Files:
  plain-NN.ttf   families "Preview Family NN" (NN from 00 to 49): space, A-Z, a-z, 0-9 and U+00C3
  lacks-q.ttf    family "Preview Lacks Q": like a plain one without the letter Q
  oversized.ttf  family "Preview Oversized": a plain one padded past 4,000,000 bytes by an extra table
  spaces.ttf     family "   " (three spaces): a plain one
  marks.ttf      family "Preview Marks": space, A, U+0080 and U+FFFD only
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable

PLAIN = [0x20] + list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) + list(range(0x30, 0x3A)) + [0xC3]


def rectangle():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def build(path, family, codes, padding=0):
    names = [".notdef"] + ["u%04X" % c for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "u%04X" % c for c in codes})
    glyphs = {".notdef": rectangle()}
    for c in codes:
        glyphs["u%04X" % c] = empty() if c == 0x20 else rectangle()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (500, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if padding:
        pad = DefaultTable("zPad")
        pad.data = b"\0" * padding
        fb.font["zPad"] = pad
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for n in range(50):
        build(os.path.join(out, "plain-%02d.ttf" % n), "Preview Family %02d" % n, PLAIN)
    build(os.path.join(out, "lacks-q.ttf"), "Preview Lacks Q", [c for c in PLAIN if c != 0x51])
    build(os.path.join(out, "oversized.ttf"), "Preview Oversized", PLAIN, padding=4000100)
    build(os.path.join(out, "spaces.ttf"), "   ", PLAIN)
    build(os.path.join(out, "marks.ttf"), "Preview Marks", [0x20, 0x41, 0x80, 0xFFFD])


if __name__ == "__main__":
    main()
