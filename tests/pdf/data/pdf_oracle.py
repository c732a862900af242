"""fontTools' reading of a font for the PDF tests.

Usage: pdf_oracle.py pair QUESTION   (the question file holds: font path, left and right code points)
Prints "name value" lines: unitsPerEm, the glyph ids and advances of both characters, and the
horizontal advance adjustment of the pair from the font's GPOS pair-adjustment lookups (the first
subtable that holds the pair decides, as a shaper reads them), 0 when none does.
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


def main():
    mode = sys.argv[1]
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
