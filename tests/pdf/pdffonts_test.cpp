/*
 * Checks the font part of a PDF in memory, without writing a whole document. The first test covers
 * the map from glyph ids back to characters, which is what lets text be copied out of the file.
 * The others write a face's objects into a PdfObjectList and compare bodies, object numbers and
 * the font name. Most faces come from the cache in dejaVu and are shared by the whole program, so
 * a test that changes a face has to load its own.
 */
#include "pdf/pdffonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/pdfobjects.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::dejaVu;

size_t countOf(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Glyph ids as the character map writes them, in capitals and padded to four digits: 68 gives
// "0044".
std::string hex4(int32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

TEST(PdfToUnicode, HeaderBlocksAndCodeUnits) {
  FontPtr font = dejaVu();
  const std::string empty = toUnicodeCMap(*font, {});
  // 18 is the length of the searched line with its line end, so header is where the glyph blocks
  // begin. With no glyphs the closing lines follow at once.
  const size_t header = empty.find("endcodespacerange\n") + 18;
  EXPECT_EQ(header, 238u);
  EXPECT_TRUE(empty.starts_with("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"));
  EXPECT_EQ(empty.substr(header), "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");

  // 250 glyphs that characters reach, and glyph 0, which none does.
  std::vector<int32_t> glyphs = {0};
  // Takes characters upwards from "!" and skips glyphs already held, since several characters can
  // share one. A repeated id would upset the block counts below.
  for (int32_t code = 0x21; glyphs.size() < 251; ++code) {
    const int32_t g = glyphIndex(*font, code);
    if (g != 0 && std::find(glyphs.begin(), glyphs.end(), g) == glyphs.end()) glyphs.push_back(g);
  }
  const std::string cmap = toUnicodeCMap(*font, glyphs);
  // A block holds at most 100 entries, so 250 mapped glyphs make 100 + 100 + 50.
  EXPECT_EQ(countOf(cmap, "100 beginbfchar\n"), 2u);
  EXPECT_EQ(countOf(cmap, "50 beginbfchar\n"), 1u);
  EXPECT_EQ(countOf(cmap, "endbfchar\n"), 3u);
  // The search starts behind the header so that a code range there cannot pass for an entry.
  EXPECT_EQ(cmap.find("<0000> <", header), std::string::npos);  // glyph 0 has no entry
  EXPECT_NE(cmap.find("\n<" + hex4(glyphIndex(*font, 'A')) + "> <0041>\n"), std::string::npos);

  const int32_t oldItalicA = glyphIndex(*font, 0x10300);
  ASSERT_NE(oldItalicA, 0);
  // U+10300 less 0x10000 is 0x300: the upper ten bits are 0 (D800), the lower ten 0x300 (DF00).
  EXPECT_NE(toUnicodeCMap(*font, {oldItalicA}).find("<" + hex4(oldItalicA) + "> <D800DF00>\n"), std::string::npos);

  // The fixture maps U+0020 and U+00A0 to one glyph: the smaller code wins.
  FontPtr small = loadFontFile(testsupport::dataPath("small.ttf"));
  const int32_t space = glyphIndex(*small, 0x20);
  ASSERT_EQ(glyphIndex(*small, 0xA0), space);
  EXPECT_NE(toUnicodeCMap(*small, {space}).find("<" + hex4(space) + "> <0020>\n"), std::string::npos);
}

TEST(PdfFontObjects, FiveObjectsWithNamesFlagsAndWidths) {
  PdfDocPtr doc = pdftest::a4Doc();
  PdfObjectList objects;
  objects.doc = doc.get();
  // A placeholder takes number 1, so the font's objects are 2 to 6: font file, descriptor,
  // descendant font, character map and the Type0 font, whose number is returned.
  appendObject(objects, "<< >>");
  FontPtr regular = dejaVu();
  ASSERT_EQ(glyphAdvance(*regular, 3), 651);
  ASSERT_EQ(glyphAdvance(*regular, 68), 1255);
  // The glyphs are passed out of order on purpose; /W must list 3 before 68. Widths are in
  // thousandths of the em of 2048 units: 651 × 1000 / 2048 = 317.871.
  EXPECT_EQ(writeFontObjects(objects, *regular, {68, 3}, "MIRSER", false, false), 6);
  ASSERT_EQ(objects.objects.size(), 6u);
  EXPECT_TRUE(objects.objects[1].starts_with("<</Length1 ")) << objects.objects[1].substr(0, 40);
  EXPECT_TRUE(objects.objects[2].starts_with(
      "<< /Type /FontDescriptor /FontName /MIRSER+DejaVuSans /Flags 4 /FontBBox ["));
  EXPECT_NE(objects.objects[2].find("/ItalicAngle 0 "), std::string::npos);
  EXPECT_TRUE(objects.objects[2].ends_with(" /StemV 80 /FontFile2 2 0 R >>"));
  EXPECT_EQ(objects.objects[3],
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MIRSER+DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 3 0 R /DW 1000 /W [3 [317.871] 68 [612.793] ] "
            "/CIDToGIDMap /Identity >>");
  EXPECT_EQ(objects.objects[5],
            "<< /Type /Font /Subtype /Type0 /BaseFont /MIRSER+DejaVuSans /Encoding /Identity-H /DescendantFonts "
            "[4 0 R] /ToUnicode 5 0 R >>");

  struct NameCase {
    std::string file, tag;
    bool italic, fixedPitch;
    const char* name;
    const char* flags;
  };
  // Flags add up from 4 for a symbolic font, 64 for italic and 1 for fixed pitch, hence 68 and 5.
  // The last case has an italic tag on an upright face: the argument decides the slant, not the
  // tag.
  const NameCase cases[] = {
      {"DejaVuSans-Bold.ttf", "MIRSEB", false, false, "MIRSEB+DejaVuSans-Bold", " /Flags 4 "},
      {"DejaVuSans-Oblique.ttf", "MIRSEI", true, false, "MIRSEI+DejaVuSans-Oblique", " /Flags 68 "},
      {"DejaVuSans-BoldOblique.ttf", "MIRSEJ", true, false, "MIRSEJ+DejaVuSans-Bold-Oblique", " /Flags 68 "},
      {"DejaVuSansMono.ttf", "MIRSEM", false, true, "MIRSEM+DejaVuSansMono", " /Flags 5 "},
      {"DejaVuSans.ttf", "MIRSEI", false, false, "MIRSEI+DejaVuSans", " /Flags 4 "},
  };
  for (const NameCase& c : cases) {
    FontPtr font = dejaVu(c.file);
    EXPECT_EQ(pdfFontName(*font, c.tag, c.italic), c.name);
    PdfObjectList own;
    own.doc = doc.get();
    writeFontObjects(own, *font, {0}, c.tag, c.italic, c.fixedPitch);
    // This list has no placeholder, so the descriptor is the second object, at index 1.
    const std::string& descriptor = own.objects[1];
    EXPECT_NE(descriptor.find(c.flags), std::string::npos) << descriptor;
    EXPECT_NE(descriptor.find(c.italic ? "/ItalicAngle -11 " : "/ItalicAngle 0 "), std::string::npos);
    // The weight is read from the face itself, while slant and pitch are passed in.
    EXPECT_NE(descriptor.find(font->bold ? "/StemV 120 " : "/StemV 80 "), std::string::npos);
  }
}

TEST(PdfFontObjects, FamilyNamesAreMadeSafePdfNames) {
  FontPtr font = loadFontFile(pdftest::kDejaVuDir + "DejaVuSans.ttf");  // its own copy, renamed below
  font->family = "Odd (Family)/#1 \xC3\xA9";
  // Keeps the name free of a "-Bold" ending. In the result the space is dropped, and brackets,
  // slash, number sign and non-ASCII bytes become # and two hex digits.
  font->bold = false;
  EXPECT_EQ(pdfFontName(*font, "MIRSER", false), "MIRSER+Odd#28Family#29#2F#231#C3#A9");
}

}  // namespace
}  // namespace mirsel
