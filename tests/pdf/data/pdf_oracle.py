"""Readings for the PDF tests: fontTools on fonts, Pillow on pages drawn as PNG.

Usage: pdf_oracle.py pair QUESTION      (the question file holds: font path, left and right code points)
       pdf_oracle.py compare QUESTION   (the question file holds two PNG paths)
pair prints "name value" lines: unitsPerEm, the glyph ids and advances of both characters, and the
horizontal advance adjustment of the pair from the font's GPOS pair-adjustment lookups (the first
subtable that holds the pair decides, as a shaper reads them), 0 when none does.
compare prints, by Pillow: sameSize (1 or 0), meanDiff (the mean absolute difference of the RGB
samples) and farPixels (pixels where some sample differs by more than 64).
"""
import sys

from fontTools.ttLib import TTFont


def pair_value(font, left, right):
    gpos = font["GPOS"].table if "GPOS" in font else None
    if gpos is None or gpos.LookupList is None:
        return 0
    for lookup in gpos.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 9:
                if sub.ExtensionLookupType != 2:
                    continue
                sub = sub.ExtSubTable
            elif lookup.LookupType != 2:
                continue
            cov = sub.Coverage.glyphs
            if left not in cov:
                continue
            if sub.Format == 1:
                for rec in sub.PairSet[cov.index(left)].PairValueRecord:
                    if rec.SecondGlyph == right:
                        v = rec.Value1
                        return (getattr(v, "XAdvance", 0) or 0) if v is not None else 0
            else:
                c1 = sub.ClassDef1.classDefs.get(left, 0)
                c2 = sub.ClassDef2.classDefs.get(right, 0)
                v = sub.Class1Record[c1].Class2Record[c2].Value1
                return (getattr(v, "XAdvance", 0) or 0) if v is not None else 0
    return 0


def compare(question):
    import numpy
    from PIL import Image

    first, second = question.split()
    a, b = Image.open(first).convert("RGB"), Image.open(second).convert("RGB")
    print("sameSize", int(a.size == b.size))
    if a.size != b.size:
        return
    diff = numpy.abs(numpy.asarray(a, dtype=numpy.int32) - numpy.asarray(b, dtype=numpy.int32))
    print("meanDiff", float(diff.mean()))
    print("farPixels", int((diff.max(axis=2) > 64).sum()))


def main():
    mode = sys.argv[1]
    if mode == "compare":
        compare(open(sys.argv[2], encoding="utf-8").read())
        return
    path, left_code, right_code = open(sys.argv[2], encoding="utf-8").read().split()
    font = TTFont(path)
    if mode == "pair":
        cmap = font.getBestCmap()
        left, right = cmap[int(left_code)], cmap[int(right_code)]
        print("unitsPerEm", font["head"].unitsPerEm)
        print("leftGlyph", font.getGlyphID(left))
        print("rightGlyph", font.getGlyphID(right))
        print("leftAdvance", font["hmtx"][left][0])
        print("rightAdvance", font["hmtx"][right][0])
        print("pair", pair_value(font, left, right))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
