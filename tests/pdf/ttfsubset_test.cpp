/*
 * Cuts subsets out of real fonts and checks the bytes from two sides. The first tests pass through
 * checkSubset, which writes the subset to a scratch file, asks a fontTools script about it and
 * gets back a map from question name to number; the tests then compare those numbers. The later
 * ones need no script: they parse the subset again, look at the error thrown, or sum short byte
 * strings. Glyphs keep their numbers in a subset, and those not kept become empty.
 */
#include "pdf/ttfsubset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::dejaVu;

// fontTools' verdict on the subset of font file `fontPath` asked for `glyphs`.
std::map<std::string, double> checkSubset(const FontPtr& font, const std::string& fontPath,
                                          const std::vector<int32_t>& glyphs) {
  const std::string subsetPath = testsupport::freshScratchPath("subset.ttf");
  // A failed write is recorded and the function goes on, because ASSERT_TRUE cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(testsupport::writeFile(subsetPath, subsetTrueType(*font, glyphs)));
  // One line for each path, then the glyph numbers with spaces between. The list goes over as
  // asked for, with duplicates and impossible numbers still in it.
  std::string question = subsetPath + "\n" + fontPath + "\n";
  for (int32_t g : glyphs) question += std::to_string(g) + " ";
  auto answers = testsupport::askOracle(testsupport::dataPath("subset_oracle.py"), "check", question, "subsetq");
  std::remove(subsetPath.c_str());
  return answers;
}

// The head bytes that differ from the font's, as the oracle lists them.
std::vector<int> headDifferences(const std::map<std::string, double>& answers) {
  std::vector<int> bytes;
  // The map is in text order, where headDiff_10 comes before headDiff_8, so the numbers cut off
  // after the nine-character prefix are sorted again below.
  for (const auto& [name, value] : answers)
    if (name.starts_with("headDiff_") && value == 1) bytes.push_back(std::stoi(name.substr(9)));
  std::sort(bytes.begin(), bytes.end());
  return bytes;
}

// Only checkSumAdjustment and indexToLocFormat may change; the long format's low byte only when the
// font had the short format.
const std::vector<int> kHeadBytesOfLongLoca = {8, 9, 10, 11};
// indexToLocFormat is a big-endian 16-bit value at bytes 50 and 51, so going from 0 to 1 touches
// byte 51 alone.
const std::vector<int> kHeadBytesOfShortLoca = {8, 9, 10, 11, 51};

TEST(TtfSubset, DejaVuSubsetsReadByFontTools) {
  for (const std::string file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    SCOPED_TRACE(file);
    FontPtr font = dejaVu(file);
    const int32_t e = glyphIndex(*font, 'e'), eAcute = glyphIndex(*font, 0xE9), a = glyphIndex(*font, 'A');
    // A twice, a negative number and one past the last glyph: the duplicate and the impossible
    // ones must drop out without an error. 0x10300 lies above the 16-bit characters.
    const std::vector<int32_t> used = {a, eAcute, a, glyphIndex(*font, 0x10300), -5, 999999};
    const auto answers = checkSubset(font, pdftest::kDejaVuDir + file, used);
    // The lines below read with at(), which throws on a missing name, so the test stops here if
    // the subset did not load.
    ASSERT_EQ(answers.count("loads"), 1u);
    // The sum a whole font file must have once checkSumAdjustment is filled in.
    EXPECT_EQ(answers.at("fileChecksum"), 0xB1B0AFBA);
    EXPECT_EQ(answers.at("numTables"), 9);
    // The largest power of two within 9 tables is 8, so searchRange is 8 * 16 = 128, entrySelector
    // is log2(8) = 3 and rangeShift is 9 * 16 - 128 = 16.
    EXPECT_EQ(answers.at("searchRange"), 128);
    EXPECT_EQ(answers.at("entrySelector"), 3);
    EXPECT_EQ(answers.at("rangeShift"), 16);
    EXPECT_EQ(answers.at("sortedTags"), 1);
    EXPECT_EQ(answers.at("alignedOffsets"), 1);
    EXPECT_EQ(answers.at("tablesCopied"), 1);
    EXPECT_EQ(answers.at("locaFormat"), 1);
    // loca has one entry more than there are glyphs, since a glyph's length is the next offset
    // less its own.
    EXPECT_EQ(answers.at("locaEntries"), numGlyphs(*font) + 1);
    EXPECT_EQ(answers.at("numGlyphs"), numGlyphs(*font));
    // .notdef, A, é with its e and acute, Old Italic A.
    EXPECT_EQ(answers.at("keepCount"), 6);
    EXPECT_EQ(answers.at("keptEqual"), 6);
    EXPECT_EQ(answers.at("othersEmpty"), answers.at("othersCount"));
    EXPECT_EQ(headDifferences(answers), kHeadBytesOfLongLoca);

    const std::vector<int32_t> closure = glyphClosure(*font, used);
    // e was not asked for: it comes in as a part of é. The search needs a sorted list, which the
    // next line checks.
    EXPECT_TRUE(std::binary_search(closure.begin(), closure.end(), e));
    EXPECT_TRUE(std::is_sorted(closure.begin(), closure.end()));
    EXPECT_EQ(closure.size(), 6u);
  }
}

TEST(TtfSubset, EmptyListKeepsGlyphZeroAlone) {
  FontPtr font = dejaVu();
  EXPECT_EQ(glyphClosure(*font, {}), std::vector<int32_t>{0});
  const auto answers = checkSubset(font, pdftest::kDejaVuDir + "DejaVuSans.ttf", {});
  EXPECT_EQ(answers.at("keepCount"), 1);
  EXPECT_EQ(answers.at("keptEqual"), 1);
  EXPECT_EQ(answers.at("othersEmpty"), answers.at("othersCount"));
}

TEST(TtfSubset, FixturesWithShortLocaAndFewerTables) {
  struct FixtureCase {
    const char* file;
    int tables, searchRange, entrySelector, rangeShift;
  };
  // With 8 tables nothing is left over, 8 * 16 - 128 = 0; with 6 the power is 4, giving 64, 2 and
  // 96 - 64 = 32.
  for (const FixtureCase& c : {FixtureCase{"small.ttf", 9, 128, 3, 16}, FixtureCase{"small-noprep.ttf", 8, 128, 3, 0},
                               FixtureCase{"small-nohint.ttf", 6, 64, 2, 32}}) {
    SCOPED_TRACE(c.file);
    const std::string path = testsupport::dataPath(c.file);
    FontPtr font = loadFontFile(path);
    // The short format has to be there at the start, or byte 51 of head would not change.
    ASSERT_EQ(font->locaFormat, 0);
    const auto answers = checkSubset(font, path, {glyphIndex(*font, 0xE9), glyphIndex(*font, 'V')});
    ASSERT_EQ(answers.count("loads"), 1u);
    EXPECT_EQ(answers.at("fileChecksum"), 0xB1B0AFBA);
    EXPECT_EQ(answers.at("numTables"), c.tables);
    EXPECT_EQ(answers.at("searchRange"), c.searchRange);
    EXPECT_EQ(answers.at("entrySelector"), c.entrySelector);
    EXPECT_EQ(answers.at("rangeShift"), c.rangeShift);
    EXPECT_EQ(answers.at("alignedOffsets"), 1);
    EXPECT_EQ(answers.at("locaFormat"), 1);
    EXPECT_EQ(answers.at("keepCount"), answers.at("keptEqual"));
    EXPECT_EQ(answers.at("othersEmpty"), answers.at("othersCount"));
    EXPECT_EQ(headDifferences(answers), kHeadBytesOfShortLoca);
  }
}

TEST(TtfSubset, CffFaceGetsAnEmptyGlyfAndZeroLoca) {
  FontPtr font = loadFontFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  ASSERT_FALSE(font->hasGlyf);
  const std::string subset = subsetTrueType(*font, {glyphIndex(*font, 'A')});
  EXPECT_EQ(tableChecksum(subset), 0xB1B0AFBA);
  // Reading the subset back shows that the file is whole enough for the parser here as well.
  FontPtr again = parseTrueType(subset, 0);
  ASSERT_TRUE(again->hasGlyf);
  EXPECT_EQ(tableRange(*again, tagOf("glyf")).length, 0);
  const TableRange loca = tableRange(*again, tagOf("loca"));
  EXPECT_EQ(loca.length, 4 * (numGlyphs(*font) + 1));
  // Long entries of 4 bytes, all zero: each glyph starts and ends at 0 and is therefore empty.
  EXPECT_EQ(subset.substr(static_cast<size_t>(loca.offset), static_cast<size_t>(loca.length)),
            std::string(static_cast<size_t>(loca.length), '\0'));
}

TEST(TtfSubset, FontWithoutAWholeHeadIsRefusedByName) {
  // 0 means no head table at all. A head of 51 bytes covers offsets 0 to 50 and so misses the low
  // byte of indexToLocFormat.
  for (int32_t length : {0, 40, 51}) {
    FontPtr font = loadFontFile(pdftest::kDejaVuDir + "DejaVuSans.ttf");  // its own copy, changed below
    if (length == 0) font->tables.erase(tagOf("head"));
    else font->tables[tagOf("head")].length = length;
    try {
      subsetTrueType(*font, {});
      ADD_FAILURE() << "a head of " << length << " bytes was taken";
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find("DejaVu Sans"), std::string::npos) << e.what();
    }
  }
  FontPtr font = loadFontFile(pdftest::kDejaVuDir + "DejaVuSans.ttf");
  // The length stays as it was, so the table now starts inside the file and runs past its end.
  font->tables[tagOf("head")].offset = static_cast<int32_t>(font->bytes->size()) - 30;
  EXPECT_THROW(subsetTrueType(*font, {}), ValueError);
}

// The sum is over big-endian 32-bit words, modulo 2^32: a short last word is filled up with zero
// bytes, and 0xFFFFFFFF + 2 wraps to 1. The explicit lengths keep the zero bytes inside the
// literals.
TEST(TtfSubset, TableChecksum) {
  EXPECT_EQ(tableChecksum(""), 0u);
  EXPECT_EQ(tableChecksum(std::string("\x00\x00\x00\x01\x00\x00\x00\x02", 8)), 3u);
  EXPECT_EQ(tableChecksum(std::string("\x01\x02", 2)), 0x01020000u);
  EXPECT_EQ(tableChecksum(std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x02", 8)), 1u);
}

}  // namespace
}  // namespace mirsel
