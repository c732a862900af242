/*
 * Embeds one face of a rendering as five linked PDF objects. writeFontObjects cuts the font down
 * to the used glyphs, then appends each object ahead of the one that refers to it, so that its
 * number is known by then. The same glyph list drives the subset, the width array and the
 * ToUnicode map. Identity-H and the identity CIDToGIDMap make the two-byte codes in page text
 * glyph numbers directly, so the subset has to keep the font's own glyph numbering.
 */
#include "pdf/pdffonts.h"

#include <algorithm>
#include <unordered_map>

#include "fonts/ttf.h"
#include "pdf/pdfcontent.h"
#include "pdf/pdfobjects.h"
#include "pdf/ttfsubset.h"

namespace mirsel {

namespace {

// The codespace spans two-byte codes, matching the four hex digits toUnicodeCMap writes for each
// glyph. The bfchar blocks go between this head and the tail.
constexpr char kCMapHead[] =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n";

constexpr char kCMapTail[] =
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

// Writes exactly four digits, highest first: 0x41 gives "0041". Bits above the low 16 are dropped,
// so larger code points must be split into surrogates beforehand.
void appendFontHex(std::string& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// The UTF-16 code units of a code point in hex; past U+10FFFF (a damaged map) U+FFFD.
std::string utf16Hex(int32_t code) {
  auto c = static_cast<uint32_t>(code);
  if (code < 0 || c > 0x10FFFF) c = 0xFFFD;
  std::string out;
  if (c < 0x10000) {
    appendFontHex(out, c);
  } else {
    // U+1F600 leaves 0xF600 after the subtraction; its upper bits, 0x3D, give D83D, and the low
    // ten bits, 0x200, give DE00. The low half can skip the subtraction because 0x10000 has no
    // bits there.
    appendFontHex(out, 0xD800 + ((c - 0x10000) >> 10));
    appendFontHex(out, 0xDC00 + (c & 0x3FF));
  }
  return out;
}

// The smallest code point of each glyph, from one walk over the character map.
std::unordered_map<int32_t, int32_t> smallestCodes(const Font& font) {
  std::unordered_map<int32_t, int32_t> codes;
  for (const auto& [code, glyph] : font.cmap) {
    if (glyph == 0) continue;  // a code the font lacks, not a name of the missing-glyph box
    // Keeping the minimum makes the result independent of the order in which the map is walked: a
    // glyph reached from both U+0020 and U+00A0 is named U+0020.
    const auto [at, added] = codes.try_emplace(glyph, code);
    if (!added && code < at->second) at->second = code;
  }
  return codes;
}

// Each glyph gets a group of its own, such as "36 [667] ", so gaps in the numbering need no
// handling. Glyphs not listed fall back to the /DW of the CID font.
std::string widthArray(const Font& font, const std::vector<int32_t>& used) {
  std::string out = "[";
  for (int32_t glyph : used)
    out += std::to_string(glyph) + " [" + emThousandths(glyphAdvance(font, glyph), font) + "] ";
  out += "]";
  return out;
}

std::string fontDescriptor(const Font& font, const std::string& name, bool italic, bool fixedPitch,
                           int32_t fontFile) {
  const FontBBox box = fontBBox(font);
  // PDF flag bits: 4 is symbolic, 1 fixed pitch, 64 italic. An italic proportional face gives 68.
  const int flags = 4 + (fixedPitch ? 1 : 0) + (italic ? 64 : 0);
  // The cap height (0.72 of the ascent), the slant and the stem widths are fixed approximations;
  // the box, ascent and descent come from the font.
  return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) + " /FontBBox [" +
         emThousandths(box.xMin, font) + " " + emThousandths(box.yMin, font) + " " + emThousandths(box.xMax, font) +
         " " + emThousandths(box.yMax, font) + "] /ItalicAngle " + (italic ? "-11" : "0") + " /Ascent " +
         emThousandths(font.ascent, font) + " /Descent " + emThousandths(font.descent, font) + " /CapHeight " +
         emThousandths(0.72 * font.ascent, font) + " /StemV " + (font.bold ? "120" : "80") + " /FontFile2 " +
         std::to_string(fontFile) + " 0 R >>";
}

}  // namespace

std::string toUnicodeCMap(const Font& font, const std::vector<int32_t>& glyphs) {
  const std::unordered_map<int32_t, int32_t> codes = smallestCodes(font);
  std::vector<std::string> entries;
  for (int32_t glyph : glyphs) {
    const auto at = codes.find(glyph);
    if (at == codes.end()) continue;
    std::string entry = "<";
    appendFontHex(entry, static_cast<uint32_t>(glyph) & 0xFFFF);
    entry += "> <" + utf16Hex(at->second) + ">";
    entries.push_back(std::move(entry));
  }
  std::string out = kCMapHead;
  // A bfchar block may hold at most 100 entries, so 250 glyphs give blocks of 100, 100 and 50.
  // Without entries no block is written.
  for (size_t start = 0; start < entries.size(); start += 100) {
    const size_t end = std::min(entries.size(), start + 100);
    out += std::to_string(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i) out += entries[i] + "\n";
    out += "endbfchar\n";
  }
  out += kCMapTail;
  return out;
}

std::string pdfFontName(const Font& font, const std::string& tag, bool italic) {
  std::string raw = tag + "+";
  for (char c : font.family)
    if (c != ' ') raw += c;
  // Boldness is read from the font itself, while the slant is the caller's decision.
  if (font.bold) raw += "-Bold";
  if (italic) raw += "-Oblique";
  // A family name comes from the font file: a delimiter or a byte outside printable ASCII would end
  // the name, or the dictionary, early.
  static constexpr std::string_view kDelimiters = "()<>[]{}/%#";
  std::string name;
  for (char c : raw) {
    const auto b = static_cast<uint8_t>(c);
    // "#" is among the delimiters because it starts an escape itself. Bytes are escaped one by
    // one, so a UTF-8 "é" becomes "#C3#A9".
    if (b < 0x21 || b > 0x7E || kDelimiters.find(c) != std::string_view::npos) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      name += '#';
      name += kDigits[b >> 4];
      name += kDigits[b & 0xF];
    } else {
      name += c;
    }
  }
  return name;
}

int32_t writeFontObjects(PdfObjectList& objects, const Font& font, const std::set<int32_t>& usedGlyphs,
                         const std::string& tag, bool italic, bool fixedPitch) {
  // The set yields ascending glyph numbers without duplicates, and the width array and ToUnicode
  // map keep that order.
  const std::vector<int32_t> used(usedGlyphs.begin(), usedGlyphs.end());
  const std::string subset = subsetTrueType(font, used);
  const PdfDoc& doc = *objects.doc;
  // /Length1 is the size of the font program before compression; streamObject adds /Length for the
  // bytes actually stored.
  const int32_t fontFile =
      appendObject(objects, streamObject(doc, "/Length1 " + std::to_string(subset.size()), subset));
  // One name serves the descriptor, the CID font and the Type0 font, which have to agree on it.
  const std::string name = pdfFontName(font, tag, italic);
  const int32_t descriptor = appendObject(objects, fontDescriptor(font, name, italic, fixedPitch, fontFile));
  const int32_t cidFont = appendObject(
      objects, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                   std::to_string(descriptor) + " 0 R /DW 1000 /W " + widthArray(font, used) +
                   " /CIDToGIDMap /Identity >>");
  const int32_t toUnicode = appendObject(objects, streamObject(doc, "", toUnicodeCMap(font, used)));
  return appendObject(objects, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                   " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFont) +
                                   " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
}

}  // namespace mirsel
