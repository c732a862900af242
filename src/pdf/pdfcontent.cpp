/*
 * Turns the recorded items of a page into PDF content stream operators, one function per kind of
 * item, joined in item order so that later ones paint over earlier ones. Shapes and images wrap
 * their state in q and Q and text sets its own colour, so no item relies on what the one before
 * left behind. Text also reports the glyphs it used, so pages have to be rendered before the font
 * subsets are built.
 */
#include "pdf/pdfcontent.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/utf8.h"
#include "fonts/ttf.h"
#include "pdf/pdf_internal.h"
#include "pdf/pdfimage.h"

namespace mirsel {

std::string pdfNumber(double x) {
  // "nan" or "inf" in a content stream would leave the whole page unreadable.
  if (!std::isfinite(x)) return "0";
  char buf[400];  // the largest double has 309 integer digits
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
  std::string text(buf, res.ptr);
  // 12.500 becomes 12.5 and 100.000 becomes 100: the loop stops at the point, so zeros of the
  // whole part stay. -0.0004 is rounded to -0.000 and reaches the next test as -0.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") return "0";
  return text;
}

namespace {

// A NaN fails both comparisons and passes through unchanged; pdfNumber then writes it as 0.
double clampUnit(double c) { return std::min(std::max(c, 0.0), 1.0); }

std::string colorOf(const PdfColor& c, bool stroking) { return pdfColor(c.r, c.g, c.b, stroking); }

// Lines and paths never go thinner than 0.05 mm, the finest a printer shows.
double strokeWidth(double lineWidth) {
  return (lineWidth > 0.05 ? lineWidth : 0.05) * kPdfPointsPerMm;
}

// Writes the low 16 bits only, as four digits with leading zeros: 0x2A gives 002A.
void appendHex4(std::string& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

std::string lineOperators(const PdfItem& item, double pageHeight) {
  std::string out = "q " + colorOf(item.color, true) + " " + pdfNumber(strokeWidth(item.lineWidth)) + " w 1 J ";
  if (item.dashed) out += "[2 2] 0 d ";
  out += pagePoint(item.x, item.y, pageHeight) + " m " +
         pagePoint(item.x + item.w, item.y + item.h, pageHeight) + " l S Q\n";
  return out;
}

std::string rectOperators(const PdfItem& item, double pageHeight) {
  const double k = kPdfPointsPerMm;
  // The re operator takes the lower left corner, so the height is subtracted as well: on a 297 mm
  // page, y 10 and h 20 put the corner 267 mm up, at 756.85 points.
  const std::string box = pdfNumber(item.x * k) + " " + pdfNumber((pageHeight - item.y - item.h) * k) + " " +
                          pdfNumber(item.w * k) + " " + pdfNumber(item.h * k);
  std::string out;
  if (item.fill) out += "q " + colorOf(item.color, false) + " " + box + " re f Q\n";
  if (item.lineWidth > 0)
    out += "q " + colorOf(item.color, true) + " " + pdfNumber(item.lineWidth * k) + " w " + box + " re S Q\n";
  return out;
}

std::string pathOperators(const PdfItem& item, double pageHeight) {
  std::string out = "q " + colorOf(item.color, true) + " " + colorOf(item.color, false) + " " +
                    pdfNumber(strokeWidth(item.lineWidth)) + " w 1 J 1 j ";
  for (size_t i = 0; i < item.points.size(); ++i)
    out += pagePoint(item.points[i].x, item.points[i].y, pageHeight) + (i == 0 ? " m " : " l ");
  // A filled path is closed either way, so the closed flag matters only without fill: b closes,
  // fills and strokes, f only fills, s closes and strokes, S leaves the ends open.
  if (item.fill) out += item.lineWidth > 0 ? "b" : "f";
  else out += item.closed ? "s" : "S";
  out += " Q\n";
  return out;
}

std::string imageOperators(const PdfItem& item, double pageHeight, const std::map<int32_t, std::string>& names) {
  if (!item.image) return {};
  const auto name = names.find(item.image->number);
  if (name == names.end()) return {};
  const double k = kPdfPointsPerMm;
  // An image fills the unit square in PDF, so the matrix scales it to w by h and moves its lower
  // left corner into place.
  return "q " + pdfNumber(item.w * k) + " 0 0 " + pdfNumber(item.h * k) + " " + pdfNumber(item.x * k) + " " +
         pdfNumber((pageHeight - item.y - item.h) * k) + " cm /" + name->second + " Do Q\n";
}

}  // namespace

std::string pagePoint(double x, double y, double pageHeight) {
  return pdfNumber(x * kPdfPointsPerMm) + " " + pdfNumber((pageHeight - y) * kPdfPointsPerMm);
}

std::string pdfColor(double r, double g, double b, bool stroking) {
  return pdfNumber(clampUnit(r)) + " " + pdfNumber(clampUnit(g)) + " " + pdfNumber(clampUnit(b)) +
         (stroking ? " RG" : " rg");
}

std::string emThousandths(double x, const Font& font) { return pdfNumber(x * 1000 / font.unitsPerEm); }

PdfFontNames pdfFontNames() { return {"F1", "F2", "F3", "F4", "F5"}; }

std::string textOperators(const PdfDoc& doc, const PdfItem& item, double pageHeight, const std::string& fontName,
                          PdfGlyphSets& usedGlyphs) {
  const PdfFace face = pdfFaceIndex(item.face) < kPdfFaceCount ? item.face : PdfFace::regular;
  Font& font = *fontForFace(doc, face);
  std::set<int32_t>& used = usedGlyphs[pdfFaceIndex(face)];
  std::string runs, pending;
  int32_t previous = 0;
  const std::string_view text = item.text;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = decodeUtf8At(text, pos);
    pos += static_cast<size_t>(ch.length);
    const int32_t glyph = glyphIndex(font, ch.codePoint) & 0xFFFF;
    if (previous != 0) {
      // A positive number in a TJ array moves the next glyph left, hence the sign change: a pair
      // of -50 units at 1000 per em is written as 50. The run so far is closed first, since the
      // number belongs between the two glyphs.
      const double pair = kerning(font, previous, glyph);
      if (pair != 0) {
        runs += "<" + pending + "> " + pdfNumber(pair * -1000 / font.unitsPerEm) + " ";
        pending.clear();
      }
    }
    appendHex4(pending, static_cast<uint32_t>(glyph));
    used.insert(glyph);
    previous = glyph;
  }
  if (!pending.empty()) runs += "<" + pending + ">";
  const double k = kPdfPointsPerMm;
  return "BT /" + fontName + " " + pdfNumber(item.size) + " Tf " + pdfNumber(item.x * k) + " " +
         pdfNumber((pageHeight - item.y) * k) + " Td " + colorOf(item.color, false) + " [" + runs + "] TJ ET\n";
}

std::string pageContent(const PdfDoc& doc, const PdfPage& page, const PdfFontNames& fontNames,
                        PdfGlyphSets& usedGlyphs, const std::map<int32_t, std::string>& imageNames) {
  std::string out;
  const double pageHeight = page.height;
  for (const PdfItem& item : page.items) {
    switch (item.kind) {
      case PdfItemKind::text: {
        // Must fall back to the same face as textOperators, or the glyph ids would be shown with
        // another font; index 0 therefore has to be PdfFace::regular.
        const size_t face = pdfFaceIndex(item.face) < kPdfFaceCount ? pdfFaceIndex(item.face) : 0;
        out += textOperators(doc, item, pageHeight, fontNames[face], usedGlyphs);
        break;
      }
      case PdfItemKind::line:
        out += lineOperators(item, pageHeight);
        break;
      case PdfItemKind::rect:
        out += rectOperators(item, pageHeight);
        break;
      case PdfItemKind::path:
        out += pathOperators(item, pageHeight);
        break;
      case PdfItemKind::image:
        out += imageOperators(item, pageHeight, imageNames);
        break;
    }
  }
  return out;
}

}  // namespace mirsel
