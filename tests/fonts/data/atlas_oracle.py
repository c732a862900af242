#!/usr/bin/python3
"""Reference values for the glyph atlas tests, from fontTools, as JSON on standard output.

  atlas_oracle.py measure PATH SIZE HEX...      widths of texts (UTF-8 bytes in hex) at SIZE pixels:
                                                advances at the rounded size plus kern pairs at SIZE
  atlas_oracle.py carets PATH SIZE HEX X...     for every X, the byte offset of the nearest caret
  atlas_oracle.py brokencff SRC OUT GLYPH       SRC (a CFF font) with GLYPH's charstring made broken
  atlas_oracle.py glyphs PATH CHARS             glyph index and advance (font units) of each char
"""
import json
import math
import os
import sys

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import font_oracle  # noqa: E402


def decode(data):
    """Code points and byte offsets, by the lenient rule of the program's screen text."""
    out, i, n = [], 0, len(data)
    while i < n:
        b = data[i]
        if b < 0x80:
            need, cp = 1, b
        elif 0xC0 <= b <= 0xDF:
            need, cp = 2, b & 0x1F
        elif 0xE0 <= b <= 0xEF:
            need, cp = 3, b & 0x0F
        elif 0xF0 <= b <= 0xF7:
            need, cp = 4, b & 0x07
        elif 0xF8 <= b <= 0xFB:
            need, cp = 5, b & 0x03
        elif 0xFC <= b <= 0xFD:
            need, cp = 6, b & 0x01
        else:
            need, cp = 1, b
        if i + need > n:
            out.append((i, 0xFFFD))
            i += 1
            continue
        for k in range(1, need):
            cp = (cp << 6) | (data[i + k] & 0x3F)
        out.append((i, cp))
        i += need
    return out


class Metrics:
    def __init__(self, path):
        font = TTFont(path)
        m = font_oracle.metrics(font)
        self.cmap = {int(k): v for k, v in m["cmap"].items()}
        self.hmtx = m["hmtx"]
        self.upem = m["unitsPerEm"]
        self.kern = {(l, r): v for l, r, v in font_oracle.kern(font)["pairs"]}

    def steps(self, data, size):
        """(offset, glyph advance at the rounded size, kerning before it at the size)."""
        s = math.floor(abs(size) + 0.5) * (1 if size >= 0 else -1)
        prev, out = 0, []
        for i, cp in decode(data):
            g = self.cmap.get(cp, 0)
            k = self.kern.get((prev, g), 0) * size / self.upem if prev != 0 else 0.0
            out.append((i, self.hmtx[g][0] * s / self.upem, k))
            prev = g
        return out


def main():
    cmd = sys.argv[1]
    if cmd == "measure":
        m = Metrics(sys.argv[2])
        size = float(sys.argv[3])
        print(json.dumps([sum(a + k for _, a, k in m.steps(bytes.fromhex(h), size)) for h in sys.argv[4:]]))
    elif cmd == "carets":
        m = Metrics(sys.argv[2])
        size = float(sys.argv[3])
        data = bytes.fromhex(sys.argv[4])
        steps = m.steps(data, size)
        answers = []
        for x in sys.argv[5:]:
            x, total, found = float(x), 0.0, len(data)
            for i, a, k in steps:
                w = a + k
                if x < total + w / 2:
                    found = i
                    break
                total += w
            answers.append(found)
        print(json.dumps(answers))
    elif cmd == "brokencff":
        from fontTools.misc.psCharStrings import T2CharString
        # No bounds are recomputed on saving: they would run the broken charstring.
        font = TTFont(sys.argv[2], recalcBBoxes=False)
        cff = font["CFF "].cff
        top = cff.topDictIndex[0]
        old = top.CharStrings[sys.argv[4]]
        # One argument where rmoveto takes two: the charstring underflows its stack.
        top.CharStrings[sys.argv[4]] = T2CharString(program=[1, "rmoveto", "endchar"], private=old.private,
                                                    globalSubrs=old.globalSubrs)
        font.save(sys.argv[3])
    elif cmd == "glyphs":
        font = TTFont(sys.argv[2])
        m = font_oracle.metrics(font)
        cmap = {int(k): v for k, v in m["cmap"].items()}
        out = []
        for ch in sys.argv[3]:
            g = cmap.get(ord(ch), 0)
            out.append([g, m["hmtx"][g][0]])
        print(json.dumps({"glyphs": out, "unitsPerEm": m["unitsPerEm"], "hhea": m["hhea"]}))


main()
