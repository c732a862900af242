"""fontTools' reading of a TrueType subset written by the PDF writer.

Usage: subset_oracle.py check QUESTION
The question file holds three lines: the subset's path, the original font's path, and the glyph ids
the subset was asked for (space separated, maybe none). Prints "name value" lines:
  loads            1 when TTFont(..., checkChecksums=2) reads every table of the subset
  fileChecksum     the sum of the file's big-endian 32-bit words, modulo 2^32
  numTables, searchRange, entrySelector, rangeShift   from the offset table
  sortedTags       1 when the directory's tags ascend
  alignedOffsets   1 when every table offset is a multiple of 4
  tablesCopied     1 when every table other than head, loca and glyf equals the font's
  locaFormat       head.indexToLocFormat of the subset
  locaEntries      the raw loca length / 4;   numGlyphs   maxp's glyph count
  keepCount        the glyphs fontTools says the subset must keep: .notdef, the asked ids, and the
                   components of composites to any depth
  keptEqual        how many of them draw the same outline as in the font
  othersEmpty      how many of the other glyphs are empty;  othersCount  how many others there are
  headDiff_N       1 for each byte N of head that differs from the font's
"""
import struct
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont


def outline(font, name):
    pen = DecomposingRecordingPen(font.getGlyphSet())
    font.getGlyphSet()[name].draw(pen)
    return pen.value


def main():
    lines = open(sys.argv[2], encoding="utf-8").read().split("\n")
    sub_path, font_path = lines[0], lines[1]
    asked = [int(w) for w in (lines[2] if len(lines) > 2 else "").split()]
    data = open(sub_path, "rb").read()
    sub = TTFont(sub_path, checkChecksums=2)
    font = TTFont(font_path)
    for tag in sub.keys():
        if tag != "GlyphOrder":
            sub[tag]  # decompiles, checking the table's checksum
    print("loads", 1)
    padded = data + b"\0" * (-len(data) % 4)
    print("fileChecksum", sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF)
    num, search, selector, shift = struct.unpack(">HHHH", data[4:12])
    print("numTables", num)
    print("searchRange", search)
    print("entrySelector", selector)
    print("rangeShift", shift)
    records = [struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i]) for i in range(num)]
    tags = [r[0] for r in records]
    print("sortedTags", int(tags == sorted(tags)))
    print("alignedOffsets", int(all(r[2] % 4 == 0 for r in records)))
    copied = True
    for tag, _, offset, length in records:
        t = tag.decode("latin-1")
        if t not in ("head", "loca", "glyf"):
            copied = copied and data[offset:offset + length] == font.reader[t]
    print("tablesCopied", int(copied))
    print("locaFormat", sub["head"].indexToLocFormat)
    print("locaEntries", len(sub.reader["loca"]) // 4)
    print("numGlyphs", sub["maxp"].numGlyphs)
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    keep, work = set(), [0] + [g for g in asked if 0 <= g < len(order)]
    while work:
        g = work.pop()
        if g in keep:
            continue
        keep.add(g)
        glyph = glyf[order[g]]
        if glyph.isComposite():
            work.extend(font.getGlyphID(c) for c in glyph.getComponentNames(glyf))
    print("keepCount", len(keep))
    # The subset has no post or cmap table: fontTools names its glyphs by index.
    sub_order = sub.getGlyphOrder()
    print("keptEqual", sum(1 for g in keep if outline(sub, sub_order[g]) == outline(font, order[g])))
    others = [g for g in range(len(order)) if g not in keep]
    sub_glyf = sub["glyf"]
    print("othersEmpty", sum(1 for g in others if sub_glyf[sub_order[g]].numberOfContours == 0))
    print("othersCount", len(others))
    head_sub, head_font = sub.reader["head"], font.reader["head"]
    for i in range(max(len(head_sub), len(head_font))):
        if i >= len(head_sub) or i >= len(head_font) or head_sub[i] != head_font[i]:
            print("headDiff_%d" % i, 1)


if __name__ == "__main__":
    main()
