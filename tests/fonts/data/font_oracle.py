#!/usr/bin/python3
"""Reference values of a font from fontTools, as JSON on standard output, for the font tests.

  font_oracle.py faces PATH            family, style, full name, flags of every face (collections too)
  font_oracle.py metrics PATH          chosen cmap, hmtx, ascent/descent/lineGap, unitsPerEm
  font_oracle.py outlines PATH [N]     every glyph's contours (glyf points or charstring pen points),
                                       each contour one flat list of x, y, flag for every point
  font_oracle.py composites PATH       whether each glyf glyph is a composite
  font_oracle.py all PATH              {"faces": ..., "metrics": ..., "outlines": ...} in one run
  font_oracle.py kern PATH             kern-table pairs, or GPOS "kern" pairs of ASCII glyphs and of
                                       every format 1 pair set, first subtable per lookup
  font_oracle.py make KIND OUT [SRC]   writes a test font: cff2 (from SRC's outlines), cid (CFF2 with
                                       two font DICTs and FDSelect), ttc (collection of the SRC paths,
                                       separated by commas), woff or woff2 (fontTools flavor of
                                       SRC), nokern (SRC without its kern table),
                                       shortloca (three boxes whose maxp claims 2,000 glyphs)
"""
import json
import sys

from fontTools.ttLib import TTFont, TTCollection
from fontTools.pens.recordingPen import RecordingPen


def name_rank(rec):
    if rec.platformID == 3 and rec.platEncID in (1, 10):
        return 3 if rec.langID == 0x409 else 2
    if rec.platformID == 0:
        return 2
    if rec.platformID == 1 and rec.platEncID == 0:
        return 1
    return 0


def best_name(font, name_id):
    best, rank = "", 0
    for rec in font["name"].names:
        if rec.nameID != name_id:
            continue
        r = name_rank(rec)
        if r == 0 or r <= rank:
            continue
        text = rec.string.decode("latin-1") if r == 1 else rec.string.decode("utf-16-be")
        if text:
            best, rank = text, r
    return best


def face_info(font):
    bold = italic = False
    if "OS/2" in font:
        fs = font["OS/2"].fsSelection
        bold, italic = bool(fs & 0x20), bool(fs & 0x01)
    mac = font["head"].macStyle
    bold, italic = bold or bool(mac & 1), italic or bool(mac & 2)
    family = best_name(font, 1)
    full = best_name(font, 4) or family
    return {"family": family, "style": best_name(font, 2), "fullName": full, "bold": bold, "italic": italic}


def open_faces(path):
    with open(path, "rb") as f:
        head = f.read(4)
    if head == b"ttcf":
        return list(TTCollection(path).fonts)
    return [TTFont(path)]


def cmap_score(t):
    if t.platformID == 3 and t.platEncID == 10 and t.format == 12:
        return 5
    if t.platformID == 3 and t.platEncID == 1 and t.format == 4:
        return 4
    if t.platformID == 0 and t.format == 12:
        return 3
    if t.platformID == 0 and t.format == 4:
        return 2
    return 1 if t.format == 0 else 0


def metrics(font):
    best = None
    for t in font["cmap"].tables:
        if best is None or cmap_score(t) > cmap_score(best):
            best = t
    cmap = {}
    for code, name in best.cmap.items():
        g = font.getGlyphID(name)
        if g != 0 or best.format == 12:
            cmap[str(code)] = g
    order = font.getGlyphOrder()
    hmtx = [list(font["hmtx"][n]) for n in order]
    return {"platform": best.platformID, "encoding": best.platEncID, "format": best.format,
            "cmap": cmap, "hmtx": hmtx, "unitsPerEm": font["head"].unitsPerEm,
            "hhea": [font["hhea"].ascent, font["hhea"].descent, font["hhea"].lineGap]}


def glyf_contours(font, name):
    glyf = font["glyf"]
    coords, ends, flags = glyf[name].getCoordinates(glyf)
    out, start = [], 0
    for e in ends:
        out.append([v for i in range(start, e + 1) for v in (float(coords[i][0]), float(coords[i][1]), int(flags[i] & 1))])
        start = e + 1
    return out


def pen_contours(glyphset, name):
    """Charstring pen points as the program keeps them: start point, line ends, and control,
    control, end for each curve (flag 2 marks a control point); a last point equal to the start
    is dropped."""
    pen = RecordingPen()
    glyphset[name].draw(pen)
    out, cur = [], []

    def close():
        if len(cur) >= 2:
            a, b = cur[0], cur[-1]
            if b[2] != 2 and abs(a[0] - b[0]) <= 1e-9 and abs(a[1] - b[1]) <= 1e-9:
                cur.pop()
        if len(cur) >= 2:
            out.append([v for p in cur for v in p])
        cur.clear()

    for op, args in pen.value:
        if op == "moveTo":
            close()
            cur.append([float(args[0][0]), float(args[0][1]), 1])
        elif op == "lineTo":
            cur.append([float(args[0][0]), float(args[0][1]), 1])
        elif op == "curveTo":
            for i, p in enumerate(args):
                cur.append([float(p[0]), float(p[1]), 1 if i == len(args) - 1 else 2])
        elif op in ("closePath", "endPath"):
            close()
    close()
    return out


def outlines(font, limit):
    order = font.getGlyphOrder()[:limit]
    if "glyf" in font:
        return {"kind": "glyf", "glyphs": [glyf_contours(font, n) for n in order],
                "composite": [font["glyf"][n].isComposite() for n in order]}
    gs = font.getGlyphSet()
    return {"kind": "cff", "glyphs": [pen_contours(gs, n) for n in order]}


def pair_value(st, left, right):
    cov = st.Coverage.glyphs
    if left not in cov:
        return False, 0
    if st.Format == 1:
        idx = cov.index(left)
        if idx >= len(st.PairSet):
            return False, 0
        for rec in st.PairSet[idx].PairValueRecord:
            if rec.SecondGlyph == right:
                return True, getattr(rec.Value1, "XAdvance", 0) or 0 if rec.Value1 else 0
        return False, 0
    c1 = st.ClassDef1.classDefs.get(left, 0) if st.ClassDef1 else 0
    c2 = st.ClassDef2.classDefs.get(right, 0) if st.ClassDef2 else 0
    if c1 >= st.Class1Count or c2 >= st.Class2Count:
        return False, 0
    v = st.Class1Record[c1].Class2Record[c2].Value1
    return True, (getattr(v, "XAdvance", 0) or 0) if v else 0


def kern(font):
    order = font.getGlyphOrder()
    out = {"source": "none", "pairs": []}
    if "kern" in font:
        pairs = {}
        for t in font["kern"].kernTables:
            if getattr(t, "format", 0) == 0 and (t.coverage & 1):
                for (l, r), v in t.kernTable.items():
                    pairs[(font.getGlyphID(l), font.getGlyphID(r))] = v
        if pairs or "GPOS" not in font or "glyf" in font:
            out["source"] = "kern"
            out["pairs"] = [[l, r, v] for (l, r), v in sorted(pairs.items())]
            return out
    if "GPOS" not in font or "glyf" in font:
        return out
    gpos = font["GPOS"].table
    lookups = []
    for fr in gpos.FeatureList.FeatureRecord:
        if fr.FeatureTag == "kern":
            for li in fr.Feature.LookupListIndex:
                if li not in lookups:
                    lookups.append(li)
    subtables = []
    for li in lookups:
        lk = gpos.LookupList.Lookup[li]
        subs = []
        for st in lk.SubTable:
            if lk.LookupType == 9:
                if st.ExtensionLookupType != 2:
                    continue
                st = st.ExtSubTable
            elif lk.LookupType != 2:
                continue
            if st.Format in (1, 2):
                subs.append(st)
        subtables.append(subs)
    cmap = font.getBestCmap()
    ascii_names = [cmap[c] for c in range(33, 127) if c in cmap]
    candidates = {(l, r) for l in ascii_names for r in ascii_names}
    for subs in subtables:
        for st in subs:
            if st.Format == 1:
                for left, ps in zip(st.Coverage.glyphs, st.PairSet):
                    for rec in ps.PairValueRecord:
                        candidates.add((left, rec.SecondGlyph))
    pairs = []
    for l, r in sorted(candidates):
        total = 0
        for subs in subtables:
            for st in subs:
                found, v = pair_value(st, l, r)
                if found:
                    total += v
                    break
        pairs.append([font.getGlyphID(l), font.getGlyphID(r), total])
    out["source"] = "gpos"
    out["lookups"] = len(subtables)
    out["formats"] = sorted({st.Format for subs in subtables for st in subs})
    out["pairs"] = pairs
    return out


def make_cff2(src, out):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    font = TTFont(src)
    order = font.getGlyphOrder()
    gs = font.getGlyphSet()
    fb = FontBuilder(font["head"].unitsPerEm, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(font.getBestCmap())
    charstrings = {}
    for n in order:
        pen = T2CharStringPen(None, gs, CFF2=True)
        gs[n].draw(pen)
        charstrings[n] = pen.getCharString()
    fb.setupCFF2(charstrings)
    fb.setupHorizontalMetrics({n: font["hmtx"][n] for n in order})
    fb.setupHorizontalHeader(ascent=font["hhea"].ascent, descent=font["hhea"].descent)
    fb.setupNameTable({"familyName": "Cff2 Test", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(out)


def make_cid(out, fmt):
    """CFF2 with two font DICTs whose local subroutine 0 draws squares of 100 and 200 units; glyph
    k calls that subroutine, and FDSelect gives glyphs 1 and 3 the second font DICT."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.misc.psCharStrings import T2CharString
    from fontTools.cffLib import SubrsIndex, FDSelect
    order = [".notdef", "a", "b", "c", "d"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x61 + i: n for i, n in enumerate(order[1:])})
    progs = {n: T2CharString(program=[-107, "callsubr"]) for n in order}
    fb.setupCFF2(progs, fdArrayList=[{}, {}])
    top = fb.font["CFF2"].cff.topDictIndex[0]
    for fd, size in ((0, 100), (1, 200)):
        subrs = SubrsIndex()
        subrs.append(T2CharString(program=[0, 0, "rmoveto", size, 0, "rlineto", 0, size, "rlineto",
                                           -size, 0, "rlineto", "return"]))
        top.FDArray[fd].Private.Subrs = subrs
    sel = FDSelect()
    sel.format = fmt
    sel.gidArray = [0, 1, 0, 1, 0]
    top.FDSelect = sel
    for i, n in enumerate(order):
        cs = top.CharStrings[n]
        cs.private = top.FDArray[sel.gidArray[i]].Private
    fb.setupHorizontalMetrics({n: (500, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Cid Test", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(out)


def make_gpos_zero(out):
    """A CFF face whose one "kern" lookup has two class-pair subtables covering a-b: the first
    with 0, the second with -50; and a second lookup adding -7 to a-b by a glyph pair."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    from fontTools.misc.psCharStrings import T2CharString
    order = [".notdef", "a", "b", "c"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x61: "a", 0x62: "b", 0x63: "c"})
    box = [0, 0, "rmoveto", 100, 0, "rlineto", 0, 100, "rlineto", -100, 0, "rlineto", "endchar"]
    fb.setupCFF("GposZero", {"FullName": "GposZero"}, {n: T2CharString(program=list(box)) for n in order}, {})
    fb.setupHorizontalMetrics({n: (500, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "GposZero", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, """
languagesystem DFLT dflt;
@L1 = [a]; @R1 = [b];
@L2 = [a c]; @R2 = [b c];
lookup K1 {
  pos @L1 @R1 0;
  subtable;
  pos @L2 @R2 -50;
} K1;
lookup K2 {
  pos a b -7;
  pos c c -3;
} K2;
feature kern { lookup K1; lookup K2; } kern;
""")
    fb.save(out)


def make_short_loca(out):
    """A TrueType face of three glyphs (empty, boxes of 100 and 200) whose maxp is then patched to
    claim 2,000 glyphs: loca, glyf and hmtx hold three. fontTools reads the three glyphs (warning
    about loca) and refuses hmtx."""
    import struct
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    def box(size):
        pen = TTGlyphPen(None)
        pen.moveTo((0, 0))
        pen.lineTo((size, 0))
        pen.lineTo((size, size))
        pen.closePath()
        return pen.glyph()

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A", "B"])
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": box(100), "B": box(200)})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (600, 0), "B": (700, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupMaxp()
    fb.setupPost()
    fb.setupNameTable({"familyName": "ShortLoca", "styleName": "Regular"})
    fb.setupOS2()
    fb.save(out)
    data = bytearray(open(out, "rb").read())
    for i in range(struct.unpack(">H", data[4:6])[0]):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"maxp":
            data[offset + 4:offset + 6] = struct.pack(">H", 2000)
    open(out, "wb").write(data)


def main():
    cmd = sys.argv[1]
    if cmd == "faces":
        print(json.dumps([face_info(f) for f in open_faces(sys.argv[2])]))
    elif cmd == "metrics":
        print(json.dumps(metrics(TTFont(sys.argv[2]))))
    elif cmd == "outlines":
        limit = int(sys.argv[3]) if len(sys.argv) > 3 else 1 << 30
        print(json.dumps(outlines(TTFont(sys.argv[2]), limit)))
    elif cmd == "composites":
        font = TTFont(sys.argv[2])
        print(json.dumps({"composite": [font["glyf"][n].isComposite() for n in font.getGlyphOrder()]}))
    elif cmd == "all":
        font = TTFont(sys.argv[2])
        print(json.dumps({"faces": [face_info(f) for f in open_faces(sys.argv[2])], "metrics": metrics(font),
                          "outlines": outlines(font, 1 << 30)}))
    elif cmd == "kern":
        print(json.dumps(kern(TTFont(sys.argv[2]))))
    elif cmd == "make":
        kind, out = sys.argv[2], sys.argv[3]
        if kind == "cff2":
            make_cff2(sys.argv[4], out)
        elif kind == "cid0":
            make_cid(out, 0)
        elif kind == "cid3":
            make_cid(out, 3)
        elif kind == "ttc":
            c = TTCollection()
            c.fonts = [TTFont(p) for p in sys.argv[4].split(",")]
            c.save(out)
        elif kind == "woff":
            f = TTFont(sys.argv[4])
            f.flavor = "woff"
            f.save(out)
        elif kind == "gposzero":
            make_gpos_zero(out)
        elif kind == "shortloca":
            make_short_loca(out)
        elif kind == "nokern":
            f = TTFont(sys.argv[4])
            del f["kern"]
            f.save(out)
        elif kind == "woff2":
            f = TTFont(sys.argv[4])
            f.flavor = "woff2"
            f.save(out)
        print("{}")


if __name__ == "__main__":
    main()
