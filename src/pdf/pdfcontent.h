// Page content streams: numbers and colours as PDF spells them, and the operators of each item.
// Millimetres from the page top become points from the bottom only here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "pdf/pdfdoc.h"

namespace mirsel {

// The glyph ids each face's text used in one rendering; they decide what the font subsets hold.
using PdfGlyphSets = std::array<std::set<int32_t>, kPdfFaceCount>;
// Resource names of the five faces, "F1" to "F5".
using PdfFontNames = std::array<std::string, kPdfFaceCount>;

// Three decimals at most, trailing zeros and point dropped, "-0" as "0", never a locale's comma;
// a value that is not finite as "0".
std::string pdfNumber(double x);
// "r g b RG" (stroking) or "r g b rg", each component clamped to 0..1.
std::string pdfColor(double r, double g, double b, bool stroking);
// A length in font units as thousandths of the em.
std::string emThousandths(double x, const Font& font);
PdfFontNames pdfFontNames();

// The operators of one text item; its glyphs join the face's set.
std::string textOperators(const PdfDoc& doc, const PdfItem& item, double pageHeight, const std::string& fontName,
                          PdfGlyphSets& usedGlyphs);
// The whole content of one page, its items' operators in painting order. An image whose number has
// no name in imageNames is left out.
std::string pageContent(const PdfDoc& doc, const PdfPage& page, const PdfFontNames& fontNames,
                        PdfGlyphSets& usedGlyphs, const std::map<int32_t, std::string>& imageNames);

}  // namespace mirsel
