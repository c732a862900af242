"""Makes the small font fixtures of the PDF tests from DejaVu Sans (fonts-dejavu-core) with fontTools.

Run: /usr/bin/python3 tests/pdf/data/make_fonts.py tests/pdf/data

- small.ttf: the glyphs of " AVeé" with their hinting tables (cvt, fpgm, prep); small enough that
  fontTools writes the short loca format; U+00A0 maps to the glyph of U+0020.
- small-noprep.ttf: the same without prep.
- small-nohint.ttf: the same without cvt, fpgm and prep.
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def small_font():
    font = TTFont(SOURCE)
    options = subset.Options()
    options.hinting = True
    options.layout_features = []
    options.name_IDs = [1, 2, 4, 6]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=" AVe\u00e9")
    subsetter.subset(font)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0xA0] = table.cmap[0x20]
    return font


def main():
    out = sys.argv[1]
    font = small_font()
    font.save(os.path.join(out, "small.ttf"))
    font = TTFont(os.path.join(out, "small.ttf"))
    assert font["head"].indexToLocFormat == 0, "expected the short loca format"
    del font["prep"]
    font.save(os.path.join(out, "small-noprep.ttf"))
    font = TTFont(os.path.join(out, "small.ttf"))
    for tag in ("cvt ", "fpgm", "prep"):
        del font[tag]
    font.save(os.path.join(out, "small-nohint.ttf"))


if __name__ == "__main__":
    main()
