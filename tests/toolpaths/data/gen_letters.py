#!/usr/bin/python3
# Letter outlines for the clearing and carving tests, from DejaVu Sans Bold (fonts-dejavu-core):
#   /usr/bin/python3 gen_letters.py > letters.txt
# Each glyph's contours are flattened (quadratic curves in 6 pieces), scaled to 30 mm per em, and
# set in a row with 4 mm between letters. One "glyph <name>" line, then one "ring x y x y ..." per
# contour (font order: outer contours clockwise, counters counter-clockwise; the tests read them
# even-odd).
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
TEXT = sys.argv[1] if len(sys.argv) > 1 else "ABOgi8"
EM = 30.0
PIECES = 6


class Flatten(BasePen):
    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.rings = []
        self.cur = []

    def _moveTo(self, p):
        self.cur = [p]

    def _lineTo(self, p):
        self.cur.append(p)

    def _qCurveToOne(self, c, p):
        s = self.cur[-1]
        for k in range(1, PIECES + 1):
            t = k / PIECES
            self.cur.append(((1 - t) ** 2 * s[0] + 2 * t * (1 - t) * c[0] + t * t * p[0],
                             (1 - t) ** 2 * s[1] + 2 * t * (1 - t) * c[1] + t * t * p[1]))

    def _curveToOne(self, c1, c2, p):
        s = self.cur[-1]
        for k in range(1, PIECES + 1):
            t = k / PIECES
            u = 1 - t
            self.cur.append((u ** 3 * s[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * p[0],
                             u ** 3 * s[1] + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t ** 3 * p[1]))

    def _closePath(self):
        if len(self.cur) > 1 and self.cur[0] == self.cur[-1]:
            self.cur.pop()
        if len(self.cur) > 2:
            self.rings.append(self.cur)
        self.cur = []

    _endPath = _closePath


font = TTFont(FONT)
scale = EM / font["head"].unitsPerEm
cmap = font.getBestCmap()
glyphs = font.getGlyphSet()
x = 0.0
for ch in TEXT:
    name = cmap[ord(ch)]
    pen = Flatten(glyphs)
    glyphs[name].draw(pen)
    print("glyph", ch)
    for ring in pen.rings:
        print("ring", " ".join("%.4f %.4f" % (x + px * scale, py * scale) for px, py in ring))
    x += glyphs[name].width * scale + 4
