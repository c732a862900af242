// The fonts of a written PDF: each used face becomes a Type0 font over a CIDFontType2 with an
// embedded TrueType subset, its metrics, widths and a ToUnicode map, so that text copied out of the
// file comes back as Unicode.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mirsel {

struct Font;
struct PdfObjectList;

// The ToUnicode CMap of the glyphs, each mapped to the smallest code point the font maps to it;
// glyphs no code point reaches are left out.
std::string toUnicodeCMap(const Font& font, const std::vector<int32_t>& glyphs);

// Appends the face's five objects (font program, descriptor, CID font, ToUnicode map, Type0 font)
// and returns the Type0 font's number. The tag is the six-letter subset prefix of the font's name.
int32_t writeFontObjects(PdfObjectList& objects, const Font& font, const std::set<int32_t>& usedGlyphs,
                         const std::string& tag, bool italic, bool fixedPitch);

// The base font name: tag, "+", the family without spaces, "-Bold", "-Oblique"; bytes a PDF name
// cannot hold as they are written as "#" and two hex digits.
std::string pdfFontName(const Font& font, const std::string& tag, bool italic);

}  // namespace mirsel
