// Embeds a font face from arbitrary bytes as the PDF writer does: parseTrueType, then the TrueType
// subset of glyph ids taken from the input, its ToUnicode map, and a document set in the face
// rendered whole. Layout of the input: the first byte n, then n big-endian 16-bit glyph ids (taken
// as signed, so negative ids come too), then the font bytes. A subset that is not a sound TrueType
// file (its checksum, or parseTrueType of it, or its glyph count where maxp is whole) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "fonts/ttf.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdffonts.h"
#include "pdf/pdfwriter.h"
#include "pdf/ttfsubset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t n = data[0];
  if (size < 1 + 2 * n) return 0;
  std::vector<int32_t> glyphs;
  for (size_t i = 0; i < n; ++i) glyphs.push_back(static_cast<int16_t>((data[1 + 2 * i] << 8) | data[2 + 2 * i]));
  std::string_view bytes(reinterpret_cast<const char*>(data + 1 + 2 * n), size - 1 - 2 * n);
  mirsel::FontPtr font;
  try {
    font = mirsel::parseTrueType(bytes, 0);
  } catch (const mirsel::ValueError&) {
    return 0;
  } catch (const mirsel::IndexError&) {
    return 0;
  }
  std::string subset;
  try {
    subset = mirsel::subsetTrueType(*font, glyphs);
  } catch (const mirsel::ValueError&) {
    return 0;  // no whole head table
  } catch (const mirsel::IndexError&) {
    return 0;  // a composite glyph's records past the font data
  }
  if (mirsel::tableChecksum(subset) != 0xB1B0AFBAu) __builtin_trap();
  mirsel::FontPtr again = mirsel::parseTrueType(subset, 0);  // raises, and so fails, when unsound
  // The glyph count carries over when maxp does: an empty or short maxp is not copied (the font
  // reader still takes a count from the bytes where it claims to be).
  const auto maxp = font->tables.find(mirsel::tagOf("maxp"));
  if (maxp != font->tables.end() && maxp->second.length >= 6 &&
      mirsel::numGlyphs(*again) != mirsel::numGlyphs(*font))
    __builtin_trap();
  mirsel::toUnicodeCMap(*font, glyphs);

  mirsel::PdfDocPtr doc = mirsel::newPdfDoc(font);
  mirsel::addPage(*doc, 210, 297);
  std::string text;
  for (int32_t g : glyphs) {
    const auto codes = mirsel::codePointsOfGlyph(*font, g);
    text += codes.empty() ? std::string("A") : std::string(1, static_cast<char>(codes.front() & 0x7F));
  }
  try {
    mirsel::addText(*doc, 0, 10, 10, text, 10, mirsel::PdfFace::regular, {});
    mirsel::renderPdf(*doc, [] { return std::string("20260101000000"); });
  } catch (const mirsel::IndexError&) {
  }
  return 0;
}
