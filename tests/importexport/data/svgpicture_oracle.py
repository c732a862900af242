"""Oracles for SVG pictures: librsvg's rsvg-convert drawing the same figure, and python3-fonttools'
advances and kerning for text widths.

Usage: /usr/bin/python3 svgpicture_oracle.py compare QUESTION
  Lines "figure NAME SVG OURS SCALE": SVG drawn by rsvg-convert at the zoom SCALE, beside OURS (a
  PNG). Prints NAME.width and NAME.height of theirs, and NAME.rmse, the root mean square
  difference (0-255) of the premultiplied RGBA of both over all pixels.

Usage: /usr/bin/python3 svgpicture_oracle.py widths QUESTION
  Lines "text NAME FONT SIZE HEX": the width of the UTF-8 text (hex bytes) at the size in the font:
  the glyph advances plus the kerning of each pair of glyphs (the GPOS kern feature's pair
  adjustments, first match per lookup, when the font has GPOS; else its kern table), scaled by
  size / unitsPerEm. Prints NAME.width.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def premultiplied(path):
    a = np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64)
    a[..., :3] *= a[..., 3:4] / 255.0
    return a


def compare(lines):
    with tempfile.TemporaryDirectory() as tmp:
        for parts in lines:
            if len(parts) != 5 or parts[0] != "figure":
                continue
            name, svg, ours, scale = parts[1:]
            out = os.path.join(tmp, name + ".png")
            subprocess.run(["rsvg-convert", "-z", scale, "-o", out, svg], check=True)
            theirs = premultiplied(out)
            mine = premultiplied(ours)
            print(f"{name}.width {theirs.shape[1]}")
            print(f"{name}.height {theirs.shape[0]}")
            if theirs.shape != mine.shape:
                print(f"{name}.rmse 1000")
                continue
            print(f"{name}.rmse {np.sqrt(np.mean((theirs - mine) ** 2)):.6f}")


def pair_value(subtable, left, right):
    """The x advance adjustment of a pair positioning subtable for the pair, or None."""
    if left not in subtable.Coverage.glyphs:
        return None
    if subtable.Format == 1:
        pair_set = subtable.PairSet[subtable.Coverage.glyphs.index(left)]
        for rec in pair_set.PairValueRecord:
            if rec.SecondGlyph == right:
                v = rec.Value1
                return (getattr(v, "XAdvance", 0) or 0) if v is not None else 0
        return None
    c1 = subtable.ClassDef1.classDefs.get(left, 0)
    c2 = subtable.ClassDef2.classDefs.get(right, 0)
    rec = subtable.Class1Record[c1].Class2Record[c2]
    v = rec.Value1
    return (getattr(v, "XAdvance", 0) or 0) if v is not None else 0


def kern_lookups(font):
    gpos = font["GPOS"].table
    indices = set()
    for fr in gpos.FeatureList.FeatureRecord:
        if fr.FeatureTag == "kern":
            indices.update(fr.Feature.LookupListIndex)
    lookups = []
    for i in sorted(indices):
        lookup = gpos.LookupList.Lookup[i]
        subs = []
        for s in lookup.SubTable:
            if lookup.LookupType == 9:
                s = s.ExtSubTable
            if getattr(s, "LookupType", 2) == 2 or lookup.LookupType == 2:
                subs.append(s)
        lookups.append(subs)
    return lookups


def kerning(font, lookups, left, right):
    if lookups is None:
        return font["kern"].kernTables[0].kernTable.get((left, right), 0) if "kern" in font else 0
    total = 0
    for subs in lookups:
        for s in subs:
            v = pair_value(s, left, right)
            if v is not None:
                total += v
                break
    return total


def widths(lines):
    from fontTools.ttLib import TTFont

    fonts = {}
    for parts in lines:
        if len(parts) != 5 or parts[0] != "text":
            continue
        name, path, size, text = parts[1], parts[2], float(parts[3]), bytes.fromhex(parts[4]).decode("utf-8")
        if path not in fonts:
            f = TTFont(path)
            fonts[path] = (f, kern_lookups(f) if "GPOS" in f else None)
        font, lookups = fonts[path]
        cmap = font.getBestCmap()
        hmtx = font["hmtx"]
        units = 0
        previous = None
        for ch in text:
            g = cmap.get(ord(ch), ".notdef")
            if previous is not None and previous != ".notdef":
                units += kerning(font, lookups, previous, g)
            units += hmtx[g][0]
            previous = g
        print(f"{name}.width {units * size / font['head'].unitsPerEm:.9f}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("compare", "widths"):
        sys.exit("usage: svgpicture_oracle.py compare|widths QUESTION")
    with open(sys.argv[2]) as f:
        lines = [line.split() for line in f if line.strip()]
    (compare if sys.argv[1] == "compare" else widths)(lines)


main()
