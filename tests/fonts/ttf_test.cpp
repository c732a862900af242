// Font files made by hand and by the reference tools: the failure messages, WOFF, collections, face
// references, glyf composites, character map formats and kerning tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "codecs/deflate.h"
#include "fonts/ttf.h"
#include "support/fonts/oracle.h"
#include "sfnt_builder.h"

namespace mirsel {
namespace {

using namespace fonttest;

const std::string kDejaVuTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBoldTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kCantarellTtf = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

// Turns the outcome of opening a font into text: the message of a ValueError, the message of an
// IndexError behind a prefix, or an empty string on success. Another kind of exception passes
// through and fails the test.
std::string messageOf(std::string_view bytes, int face = 0) {
  try {
    parseTrueType(bytes, face);
  } catch (const ValueError& e) {
    return e.what();
  } catch (const IndexError& e) {
    return std::string("IndexError: ") + e.what();
  }
  return "";
}

// One table of a hand-made WOFF file. The stored bytes and the claimed length are separate so that
// a test can make them disagree.
struct WoffTable {
  std::string tag;
  std::string stored;  // the bytes in the file
  int64_t origLength;
  // A negative override means that the real value is computed, so these two fields can't be used
  // to write a negative number.
  int64_t offsetOverride = -1;
  int64_t compOverride = -1;
};

// Lays out a 44-byte header, then 20 bytes per directory entry, then the table data. It checks
// nothing, so contradictory values go into the file as given.
std::string buildWoff(const std::vector<WoffTable>& tables, const std::string& flavor = std::string("\0\1\0\0", 4)) {
  std::string dir, data;
  int64_t offset = 44 + 20 * static_cast<int64_t>(tables.size());
  for (const WoffTable& t : tables) {
    // The data is padded after each table, so computed offsets stay multiples of four. With two
    // tables the data starts at 44 + 40 = 84, and a 54-byte first table puts the second at 84 + 56
    // = 140.
    const int64_t off = t.offsetOverride >= 0 ? t.offsetOverride : offset + static_cast<int64_t>(data.size());
    const int64_t comp = t.compOverride >= 0 ? t.compOverride : static_cast<int64_t>(t.stored.size());
    // The entry is tag, offset, stored length, original length and checksum. The checksum is left
    // at zero.
    dir += t.tag + u32(off) + u32(comp) + u32(t.origLength) + u32(0);
    data += t.stored;
    data.append((4 - data.size() % 4) % 4, '\0');
  }
  // The table count lands at byte 12, after the signature, flavor and total length. Tests
  // overwrite it there.
  std::string header = "wOFF" + flavor + u32(44 + static_cast<int64_t>(dir.size() + data.size())) +
                       u16(static_cast<int64_t>(tables.size())) + u16(0) + u32(0) + u16(1) + u16(0) +
                       u32(0) + u32(0) + u32(0) + u32(0) + u32(0);
  return header + dir + data;
}

// The WOFF form of an sfnt made here: tables stored, or zlib-compressed where that is smaller.
std::string woffOf(const Tables& tables, bool compress) {
  std::vector<WoffTable> w;
  for (const auto& [tag, bytes] : tables) {
    std::string packed = zlibCompress(bytes, 6);
    // A WOFF table whose two lengths are equal counts as stored, so the packed form is used only
    // when it is strictly smaller.
    w.push_back({tag, compress && packed.size() < bytes.size() ? packed : bytes, static_cast<int64_t>(bytes.size())});
  }
  return buildWoff(w);
}

// Each font here is the minimal one with a single thing wrong, or a bare header, and the exact
// message is compared. The last expectation opens the unchanged minimal font, which ties each
// failure to its one change.
TEST(FontFiles, FailureMessages) {
  Tables noHead = minimalTables();
  dropTable(noHead, "head");
  Tables shortHead = minimalTables();
  // A full head table has 54 bytes and a full hhea table 36. Each is cut by one byte, so the table
  // is found but is too small to read.
  setTable(shortHead, "head", headTable().substr(0, 53));
  Tables shortHhea = minimalTables();
  setTable(shortHhea, "hhea", hheaTable(0, 0, 0, 2).substr(0, 35));
  Tables noOutlines = minimalTables();
  dropTable(noOutlines, "glyf");
  Tables zeroMetrics = minimalTables();
  setTable(zeroMetrics, "hhea", hheaTable(800, -200, 0, 0));
  Tables shortHmtx = minimalTables();
  // Three metrics of 4 bytes need 12 bytes, while the hmtx table holds two, or 8 bytes.
  setTable(shortHmtx, "hhea", hheaTable(800, -200, 0, 3));
  std::string manyTables = buildSfnt(minimalTables());
  // Byte 4 holds the table count. A directory of 200 records would end at 12 + 16 * 200 = 3212,
  // far past the end of this file.
  manyTables.replace(4, 2, u16(200));
  // A collection header that announces one face at offset 1000, in a file of only 16 bytes.
  std::string ttcBeyond = "ttcf" + u32(0x00010000) + u32(1) + u32(1000);
  // A record of two clamped values whose sum overflows 32 bits is dropped, not kept.
  std::string hugeRecord = buildSfnt(minimalTables());
  // Record 0 belongs to head, so dropping it must lead to the message about head being missing.
  setRecord(hugeRecord, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "not a font file (too short)"},
      {"wOF2" + std::string(40, '\0'), "WOFF2 fonts are not supported"},
      {"wOFF" + std::string(20, '\0'), "not a WOFF font"},
      {buildWoff({}), "damaged WOFF font"},
      {buildSfnt(noHead), "not a TrueType font (missing head/hhea/hmtx)"},
      {hugeRecord, "not a TrueType font (missing head/hhea/hmtx)"},
      {buildSfnt(shortHead), "damaged font file"},
      {buildSfnt(shortHhea), "damaged font file"},
      {manyTables, "damaged font file"},
      {ttcBeyond, "damaged font file"},
      {buildSfnt(noOutlines), "the font has no outlines Mirsel can draw (bitmap or colour glyphs only)"},
      {buildSfnt(zeroMetrics), "damaged font file (horizontal metrics)"},
      {buildSfnt(shortHmtx), "damaged font file (horizontal metrics)"},
  };
  for (const auto& [bytes, message] : cases) EXPECT_EQ(messageOf(bytes), message);
  EXPECT_EQ(messageOf(buildSfnt(minimalTables()), 1), "not a font collection");
  // The face number is checked against the announced count of one before the face's offset is
  // followed. That is why this message differs from the "damaged font file" which face 0 gives
  // above.
  EXPECT_EQ(messageOf(ttcBeyond, 1), "the collection has no face 1");
  EXPECT_EQ(messageOf(ttcBeyond, -1), "the collection has no face -1");
  EXPECT_EQ(messageOf(buildSfnt(minimalTables())), "");
}

TEST(FontFiles, WoffTableMessages) {
  const std::string head = headTable();
  const std::string packed = zlibCompress(head, 6);
  // Inflates to 59 bytes, five more than the 54 claimed for it below.
  std::string longStream = zlibCompress(head + "extra", 6);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {buildWoff({{"head", head, 54, 100000}}), "damaged WOFF table"},              // offset past the data
      {buildWoff({{"head", head, 54, -1, 0x80000000LL}}), "damaged WOFF table"},    // top bit of compLength
      {buildWoff({{"head", packed, (int64_t{64} << 20) + 1}}), "damaged WOFF table"},  // origLength > 64 MiB
      {buildWoff({{"head", packed, 60}}), "damaged WOFF table"},                    // inflates short
  };
  for (const auto& [bytes, message] : cases) EXPECT_EQ(messageOf(bytes), message);
  // A stream that runs past origLength is stopped by the decoder's own output cap, with its message.
  EXPECT_EQ(messageOf(buildWoff({{"head", longStream, 54}})), "deflate stream inflates to more than 55 bytes");
  std::string tooMany = buildWoff({{"head", head, 54}});
  // Directories of 513 and, below, 40 entries would end at bytes 10304 and 844, while the file has
  // 64 + 56 = 120 bytes.
  tooMany.replace(12, 2, u16(513));
  EXPECT_EQ(messageOf(tooMany), "damaged WOFF font");
  std::string dirBeyond = buildWoff({{"head", head, 54}});
  dirBeyond.replace(12, 2, u16(40));
  EXPECT_EQ(messageOf(dirBeyond), "damaged WOFF font");
}

TEST(FontFiles, WoffTablesTogetherAreCapped) {
  // Five tables share one small stream that claims 60 MiB each: 300 MiB in all from a tiny file
  // is refused before anything is inflated.
  const std::string stream = zlibCompress(std::string(1 << 20, '\0'), 9);
  std::vector<WoffTable> tables;
  // Each claim of 60 MiB stays under the 64 MiB limit for one table, so only the sum can be
  // refused. The shared offset 44 + 20 * 5 = 144 is the first byte after the directory. Inflating
  // a table would yield 1 MiB instead of 60 and fail with the table message, not the font message
  // expected here.
  for (const char* tag : {"aaaa", "bbbb", "cccc", "dddd", "eeee"})
    tables.push_back({tag, stream, int64_t{60} << 20, 44 + 20 * 5, static_cast<int64_t>(stream.size())});
  EXPECT_EQ(messageOf(buildWoff(tables)), "damaged WOFF font");
}

TEST(FontFiles, WoffStoredTablesAreCopiedAndCut) {
  const Tables tables = minimalTables();
  const std::string sfnt = buildSfnt(tables);
  // Stored and compressed tables must lead to the same font.
  for (bool compress : {false, true}) {
    FontPtr f = parseTrueType(woffOf(tables, compress), 0);
    EXPECT_EQ(f->glyphCount, 2);
    EXPECT_EQ(glyphShape(*f, 1).xMax, 100);
  }
  // A stored table longer than its origLength is cut to it.
  std::vector<WoffTable> w;
  // Only head gets surplus bytes, 58 stored against 54 claimed, so the length checked below shows
  // the cut.
  for (const auto& [tag, bytes] : tables) w.push_back({tag, bytes + (tag == "head" ? "junk" : ""), int64_t(bytes.size())});
  const std::string converted = woffToSfnt(buildWoff(w));
  FontPtr f = parseTrueType(converted, 0);
  EXPECT_EQ(f->tables.at(tagOf("head")).length, 54);
  // The converted directory: records in file order, tables 4-aligned from 12 + 16 n.
  EXPECT_EQ(converted.substr(12, 4), "head");
  // Six tables put the first one at 12 + 96 = 108. Its 54 bytes are padded to 56, so hhea follows
  // at 164.
  EXPECT_EQ(f->tables.at(tagOf("head")).offset, 12 + 16 * 6);
  EXPECT_EQ(f->tables.at(tagOf("hhea")).offset, 12 + 16 * 6 + 56);
}

TEST(FontFiles, WoffFromTheReferenceToolsReadsAsItsSfnt) {
  FontPtr plain = loadFontFile(kDejaVuTtf);
  std::string out;
  // sfnt2woff writes NAME.woff beside its input.
  const std::string copy = scratchPath("dejavu.ttf");
  // The tool writes next to its input, so the font is copied first to keep the output in the
  // scratch area and out of the system font folder.
  writeFile(copy, readFile(kDejaVuTtf));
  ASSERT_EQ(runTool({"/usr/bin/sfnt2woff", copy}, &out), 0) << out;
  const std::string woff1 = scratchPath("dejavu.woff");
  const std::string woff2 = scratchPath("dejavu-ft.woff");
  oracle({"make", "woff", woff2, kCantarellTtf});
  // Each WOFF file is paired with the font it was made from. One comes from sfnt2woff and the
  // other from the oracle script, so two independent writers are read.
  for (const auto& [woff, original] : {std::pair{woff1, kDejaVuTtf}, std::pair{woff2, kCantarellTtf}}) {
    ASSERT_TRUE(fileExists(woff)) << woff;
    FontPtr a = loadFontFile(woff);
    FontPtr b = loadFontFile(original);
    EXPECT_EQ(a->family, b->family);
    EXPECT_EQ(a->glyphCount, b->glyphCount);
    EXPECT_EQ(a->cmap, b->cmap);
    // Samples one glyph in seven. The contour counts are asserted first, as the other values mean
    // little once the outlines differ.
    for (int32_t g = 0; g < a->glyphCount; g += 7) {
      const GlyphShape sa = glyphShape(*a, g), sb = glyphShape(*b, g);
      ASSERT_EQ(sa.contours.size(), sb.contours.size());
      EXPECT_EQ(sa.advance, sb.advance);
      EXPECT_EQ(sa.xMax, sb.xMax);
    }
    // Probing a WOFF file reads the converted bytes.
    auto faces = fontFileFaces(woff, {});
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_TRUE(faces[0].ok);
    EXPECT_EQ(faces[0].family, b->family);
  }
  const std::string compressed = scratchPath("dejavu.woff2");
  ASSERT_EQ(runTool({"/usr/bin/woff2_compress", copy}, &out), 0) << out;
  ASSERT_TRUE(fileExists(compressed));
  try {
    loadFontFile(compressed);
    // Without this line, a WOFF2 file that opened without an exception would pass unnoticed.
    ADD_FAILURE() << "WOFF2 accepted";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "WOFF2 fonts are not supported");
  }
  for (const std::string& p : {copy, woff1, woff2, compressed}) std::remove(p.c_str());
}

TEST(FontFiles, CollectionsExposeEveryFace) {
  const std::string ttc = scratchPath("pair.ttc");
  std::string err;
  oracle({"make", "ttc", ttc, kDejaVuTtf + "," + kDejaVuBoldTtf}, &err);
  ASSERT_TRUE(fileExists(ttc)) << err;
  const std::string bytes = readFile(ttc);
  EXPECT_EQ(faceCount(bytes), 2);
  // The expected values come from the script's own reading of the collection. A failed run returns
  // an empty object, so the size assertion stops the test before anything is indexed.
  const Json ref = oracle({"faces", ttc});
  ASSERT_EQ(ref.size(), 2u);
  for (int face = 0; face < 2; ++face) {
    FontPtr f = loadFontFile(fontRef(ttc, face));
    EXPECT_EQ(f->family, ref[face]["family"].get<std::string>());
    EXPECT_EQ(f->style, ref[face]["style"].get<std::string>());
    EXPECT_EQ(f->bold, ref[face]["bold"].get<bool>());
    // Each face keeps the bytes of the whole collection, not a slice of it.
    EXPECT_EQ(f->bytes->size(), bytes.size());
  }
  EXPECT_EQ(messageOf(bytes, 2), "the collection has no face 2");
  auto faces = fontFileFaces(ttc, {});
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].style, "Bold");
  EXPECT_TRUE(faces[1].bold);
  // There is one result per requested face, in the order asked. Face 5 doesn't exist and comes
  // back as not ok instead of being dropped, so results can be matched to requests by position.
  auto one = fontFileFaces(ttc, {1, 5});
  ASSERT_EQ(one.size(), 2u);
  EXPECT_TRUE(one[0].bold);
  EXPECT_FALSE(one[1].ok);
  std::remove(ttc.c_str());
}

TEST(FontFiles, FaceCountAndWoffCollections) {
  std::string many = "ttcf" + u32(0x00010000) + u32(100000);
  // The announced 100000 is limited to 4096. The count is read from the header alone, as neither
  // of these two collection headers is followed by any face offsets.
  EXPECT_EQ(faceCount(many), 4096);
  EXPECT_EQ(faceCount("ttcf" + u32(0x00010000) + u32(3)), 3);
  EXPECT_EQ(faceCount("OTTO"), 1);
  // A WOFF whose flavor is ttcf is taken as a collection after conversion.
  const std::string woff = woffOf(minimalTables(), false);
  // The flavor says collection, but the content is only a head table, so opening it can't succeed.
  // The expectation is just that the failure is a different one from "not a font collection",
  // which an ordinary WOFF gives for face 1.
  std::string flavored = buildWoff({{"head", headTable(), 54}}, "ttcf");
  EXPECT_NE(messageOf(flavored, 1), "not a font collection");
  EXPECT_EQ(messageOf(woff, 1), "not a font collection");
}

TEST(FontFiles, FaceReferences) {
  const std::string dir = scratchPath("refs");
  mkdir(dir.c_str(), 0755);
  // A real file whose own name ends like a face reference. Because it exists on disk, the name
  // must be taken whole.
  const std::string hashFile = dir + "/b.ttc#2";
  writeFile(hashFile, "x");
  // A suffix counts as a face number only if it is all digits, has a path before it and fits the
  // number type. In "a.ttc#99999999999" the number is too large for a 32-bit int, so the text
  // stays part of the path.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"a.ttc#2", "a.ttc", 2},         {"a.ttc#", "a.ttc#", 0},      {"#3", "#3", 0},
      {"a#b1", "a#b1", 0},             {"a.ttc#12x", "a.ttc#12x", 0}, {hashFile, hashFile, 0},
      {"a.ttc#99999999999", "a.ttc#99999999999", 0}, {"/f/x.ttf", "/f/x.ttf", 0},
  };
  for (const auto& [ref, path, face] : cases) {
    auto [p, f] = splitFaceIndex(ref);
    EXPECT_EQ(p, path) << ref;
    EXPECT_EQ(f, face) << ref;
  }
  // Face 0 gets no suffix, so a file with a single font is referred to by its plain path.
  EXPECT_EQ(fontRef("/x/a.ttc", 0), "/x/a.ttc");
  EXPECT_EQ(fontRef("/x/a.ttc", 3), "/x/a.ttc#3");
  EXPECT_TRUE(fontFileExists(hashFile));
  // Only the file part is checked, not whether the file has a face 4.
  EXPECT_TRUE(fontFileExists(kDejaVuTtf + "#4"));
  EXPECT_FALSE(fontFileExists(dir + "/none.ttf"));
  std::remove(hashFile.c_str());
  rmdir(dir.c_str());
}

// Walks through the three sources of vertical metrics: hhea, then the OS/2 typographic values,
// then the OS/2 win values. The numbers differ between sources, so each result shows which one was
// used.
TEST(FontFiles, MetricsFromHheaAndOs2) {
  Tables t = minimalTables();
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(f->ascent, 800);
  EXPECT_EQ(f->descent, -200);
  EXPECT_EQ(f->lineGap, 90);
  // Bit 0x80 of the selection flags asks for the typographic metrics, which then win over the
  // nonzero hhea values.
  setTable(t, "OS/2", os2Table(0x80, 750, -250, 10, 900, 300));
  f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(f->ascent, 750);
  EXPECT_EQ(f->descent, -250);
  EXPECT_EQ(f->lineGap, 10);
  // With zero ascent and descent in hhea and the flag off, the win values are used. Their descent
  // is stored as a positive 300 and must come out as -300, while the line gap still comes from
  // hhea.
  setTable(t, "hhea", hheaTable(0, 0, 33, 2));
  setTable(t, "OS/2", os2Table(0, 750, -250, 10, 900, 300));
  f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(f->ascent, 900);
  EXPECT_EQ(f->descent, -300);
  EXPECT_EQ(f->lineGap, 33);
  // A zero unitsPerEm is replaced by 1000.
  setTable(t, "head", headTable(0));
  EXPECT_EQ(parseTrueType(buildSfnt(t), 0)->unitsPerEm, 1000);
}

TEST(GlyfOutlines, EmptyGlyphsAndMetricsPastTheLastGlyph) {
  Tables t = minimalTables();
  // One full pair, then bare bearings for glyphs 1 and 2. With numberOfHMetrics set to 1, later
  // glyphs reuse the last advance, 500, and take only their bearing from the list.
  setTable(t, "hmtx", hmtxTable({{500, 0}}, {7, -3}));
  setTable(t, "hhea", hheaTable(800, -200, 0, 1));
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  const GlyphShape empty = glyphShape(*f, 0);
  EXPECT_TRUE(empty.contours.empty());
  EXPECT_EQ(empty.xMin, 0);
  EXPECT_EQ(empty.xMax, 0);
  EXPECT_EQ(empty.advance, 500);
  const GlyphShape square = glyphShape(*f, 1);
  EXPECT_EQ(square.advance, 500);
  EXPECT_EQ(square.leftSideBearing, 7);
  EXPECT_EQ(square.xMax, 100);
  EXPECT_EQ(square.yMax, 100);
  // Glyph 2 is past glyphCount: no contours, but its bearing still comes from hmtx.
  const GlyphShape beyond = glyphShape(*f, 2);
  EXPECT_TRUE(beyond.contours.empty());
  EXPECT_EQ(beyond.advance, 500);
  EXPECT_EQ(beyond.leftSideBearing, -3);
  // The bearing of glyph 50 would lie 4 + 2 * 49 = 102 bytes into an 8-byte table, which must
  // raise an error and not return a stray value.
  EXPECT_THROW(glyphShape(*f, 50), IndexError);
}

// Without maxp the glyph count is 0. Glyph 1 has outline data in glyf, yet must come back empty,
// while glyph 0 is still drawn.
TEST(GlyfOutlines, WithoutMaxpOnlyGlyphZeroHasAnOutline) {
  auto [glyf, loca] = glyfAndLoca({simpleGlyph({{{0, 0, true}, {10, 0, true}, {10, 10, true}}}),
                                   simpleGlyph({{{0, 0, true}, {20, 0, true}, {20, 20, true}}})});
  Tables t = minimalTables();
  dropTable(t, "maxp");
  setTable(t, "glyf", glyf);
  setTable(t, "loca", loca);
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(f->glyphCount, 0);
  EXPECT_EQ(glyphShape(*f, 0).contours.size(), 1u);
  EXPECT_TRUE(glyphShape(*f, 1).contours.empty());
}

// Wraps these glyphs in a font whose maxp count matches their number, because glyphs past that
// count are returned without contours.
Tables compositeFont(const std::vector<std::string>& glyphs) {
  auto [glyf, loca] = glyfAndLoca(glyphs);
  Tables t = minimalTables(static_cast<int>(glyphs.size()));
  setTable(t, "glyf", glyf);
  setTable(t, "loca", loca);
  return t;
}

TEST(GlyfOutlines, CompositePlacementAndTransforms) {
  // The first point is the one traced through the transforms below. The second is off the curve,
  // to show that placement keeps that flag.
  const std::string point = simpleGlyph({{{200, 40, true}, {0, 0, false}}});
  // In the component flags, 0x01 means word arguments, 0x02 arguments that are offsets, 0x08 one
  // scale, 0x40 separate x and y scales, and 0x80 a two-by-two matrix. Scales have 14 fraction
  // bits, so 16384 is 1 and 8192 is 0.5.
  const std::vector<std::string> glyphs = {
      "", point,
      // Scale 0.5 with a word offset (100, 0).
      compositeGlyph({{1, 0x01 | 0x02 | 0x08, u16(100) + u16(0), u16(8192)}}),
      // Byte arguments that are point numbers: an unsigned offset (200, 150).
      compositeGlyph({{1, 0x00, u8(200) + u8(150), ""}}),
      // Signed byte offsets, x and y scales, then a two-by-two, in one glyph.
      compositeGlyph({{1, 0x02 | 0x40, u8(-10) + u8(5), u16(16384) + u16(-16384)},
                      {1, 0x02 | 0x80, u8(0) + u8(0), u16(0) + u16(16384) + u16(16384) + u16(0)}}),
  };
  FontPtr f = parseTrueType(buildSfnt(compositeFont(glyphs)), 0);
  auto first = [&](int32_t g, size_t c = 0) { return glyphShape(*f, g).contours.at(c).at(0); };
  // The scale applies before the offset: 200 * 0.5 + 100 = 200 and 40 * 0.5 + 0 = 20.
  EXPECT_EQ(first(2).x, 200);
  EXPECT_EQ(first(2).y, 20);
  EXPECT_TRUE(first(2).onCurve);
  EXPECT_FALSE(glyphShape(*f, 2).contours[0][1].onCurve);
  // 200 + 200 = 400 and 40 + 150 = 190. Read as a signed byte, 200 would be -56 and the point
  // would land at 144.
  EXPECT_EQ(first(3).x, 400);
  EXPECT_EQ(first(3).y, 190);
  // The y scale is -1, so the point becomes 200 - 10 = 190 and -40 + 5 = -35.
  EXPECT_EQ(first(4).x, 190);
  EXPECT_EQ(first(4).y, -35);
  // This matrix swaps the axes, turning (200, 40) into (40, 200).
  EXPECT_EQ(first(4, 1).x, 40);
  EXPECT_EQ(first(4, 1).y, 200);
  // Components are listed in order with repeats kept. A simple glyph and a glyph number past the
  // end both give an empty list.
  EXPECT_EQ(compositeComponents(*f, 4), (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(compositeComponents(*f, 1).empty());
  EXPECT_TRUE(compositeComponents(*f, 9).empty());
  // The length comes from loca, which counts in two-byte units, so it would include a padding byte
  // after a glyph of odd size.
  EXPECT_EQ(glyphDataRange(*f, 1).length, static_cast<int32_t>(point.size() + point.size() % 2));
  EXPECT_EQ(glyphDataRange(*f, 9).length, 0);
}

TEST(GlyfOutlines, SelfReferenceStopsAfterNineLevels) {
  // Glyph 1 holds a point and then itself. It is expanded on nine levels (depths 0 to 8); its
  // point glyph, one level further down, is reached from the first eight of them.
  const std::string g1 = compositeGlyph({{2, 0x02, u8(0) + u8(0), ""}, {1, 0x02, u8(1) + u8(0), ""}});
  const std::string g2 = simpleGlyph({{{0, 0, true}, {5, 5, true}}});
  FontPtr f = parseTrueType(buildSfnt(compositeFont({"", g1, g2})), 0);
  const GlyphShape s = glyphShape(*f, 1);
  EXPECT_EQ(s.contours.size(), 8u);
  // Each nested level shifts by one unit in x, so the eighth copy has been moved seven times.
  EXPECT_EQ(s.contours.back()[0].x, 7);
}

TEST(GlyfOutlines, FanOutOfCompositesIsCapped) {
  // Each level names the level below thirty times: 30^8 points unless the outline stops.
  std::vector<std::string> glyphs = {"", simpleGlyph({{{0, 0, true}, {1, 0, true}, {1, 1, true}}})};
  // Each round adds a glyph that refers thirty times to the one added just before it, so the last
  // glyph sits eight levels above the triangle.
  for (int level = 0; level < 8; ++level) {
    std::vector<Component> parts(30, Component{static_cast<int>(glyphs.size()) - 1, 0x02, u8(1) + u8(0), ""});
    glyphs.push_back(compositeGlyph(parts));
  }
  FontPtr f = parseTrueType(buildSfnt(compositeFont(glyphs)), 0);
  const GlyphShape s = glyphShape(*f, static_cast<int32_t>(glyphs.size()) - 1);
  size_t points = 0;
  for (const GlyphContour& c : s.contours) points += c.size();
  EXPECT_LE(points, size_t{1} << 20);
  // Points arrive three at a time, so the outline may stop just short of the limit: the largest
  // multiple of three within 1,048,576 is 1,048,575.
  EXPECT_GE(points, (size_t{1} << 20) - 3);
}

TEST(GlyfOutlines, DamagedGlyphDataRaisesTheBoundsError) {
  // glyf is the file's last table and glyph 1's loca range runs past the end of the file.
  auto [glyf, loca] = glyfAndLoca({"", simpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}})});
  // The order is written out because minimalTables puts loca after glyf. There a read past the cut
  // glyph would land in loca and stay inside the file.
  Tables t = {{"head", headTable()},       {"hhea", hheaTable(800, -200, 0, 1)}, {"hmtx", hmtxTable({{500, 0}})},
              {"maxp", maxpTable(2)},      {"loca", loca},                      {"glyf", glyf.substr(0, 12)}};
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  EXPECT_THROW(glyphShape(*f, 1), IndexError);
  // A glyph that failed to load must leave nothing behind in the cache.
  EXPECT_TRUE(f->glyphCache.empty());
}

TEST(GlyfOutlines, ContourEndsOutOfOrderStayInRange) {
  // endPts 5 then 2: three points in all; the first contour ends at the last point.
  std::string g = u16(2) + std::string(8, '\0') + u16(5) + u16(2) + u16(0) + std::string(3, '\1') +
                  u16(1) + u16(2) + u16(3) + u16(4) + u16(5) + u16(6);
  FontPtr f = parseTrueType(buildSfnt(compositeFont({"", g})), 0);
  const GlyphShape s = glyphShape(*f, 1);
  // The point count follows from the last end value, 2 + 1 = 3. The first contour's end of 5 is
  // held to that, and the second contour has no points left and disappears.
  ASSERT_EQ(s.contours.size(), 1u);
  EXPECT_EQ(s.contours[0].size(), 3u);
}

TEST(CubicHelpers, PointAndDerivative) {
  const GlyphPoint p0 = newGlyphPoint(0, 0, true, false), p1 = newGlyphPoint(0, 3, false, true),
                   p2 = newGlyphPoint(3, 3, false, true), p3 = newGlyphPoint(3, 0, true, false);
  // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8: x = (3 * 3 + 3) / 8 = 1.5 and y = (3 * 3 + 3
  // * 3) / 8 = 2.25.
  auto [x, y] = glyphCubicPoint(p0, p1, p2, p3, 0.5);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_DOUBLE_EQ(y, 2.25);
  // At t = 0 the derivative is three times the step from p0 to p1, here 3 * (0, 3) = (0, 9).
  auto [dx, dy] = glyphCubicDerivative(p0, p1, p2, p3, 0.0);
  EXPECT_DOUBLE_EQ(dx, 0);
  EXPECT_DOUBLE_EQ(dy, 9);
}

// The font has only two glyphs, yet the tests expect glyph numbers such as 9 from it: the map is
// reported as stored, without being limited to the glyph count.
FontPtr cmapFont(const std::string& cmap) {
  Tables t = minimalTables();
  setTable(t, "cmap", cmap);
  return parseTrueType(buildSfnt(t), 0);
}

TEST(CharacterMaps, SubtableChoiceAndFormats) {
  // A format 4 delta is added modulo 65536, so 1 - 0x41 sends 0x41 to glyph 1 and 0x43 to glyph 3.
  // The second segment reaches 0xFFFF on purpose, for the check further down.
  const std::string f4 = cmapFormat4({{0x41, 0x43, 1 - 0x41}, {0xFFF0, 0xFFFF, 100}});
  const std::string f4b = cmapFormat4({{0x41, 0x41, 5 - 0x41}});
  const std::string f12 = cmapFormat12({{0x41, 0x42, 9}, {0x1F600, 0x1F601, 0}});
  // (3,1) format 4 and (3,10) format 12: the format 12 is used.
  FontPtr f = cmapFont(cmapTable({{3, 1, f4}, {3, 10, f12}}));
  EXPECT_EQ(glyphIndex(*f, 0x41), 9);
  // Glyph 0 is also the answer for an unmapped code, so only hasCodePoint can tell the two apart.
  EXPECT_EQ(glyphIndex(*f, 0x1F600), 0);
  EXPECT_TRUE(hasCodePoint(*f, 0x1F600));  // format 12 stores glyph 0
  EXPECT_EQ(glyphIndex(*f, 0x1F601), 1);
  // The format 4 table does map 0x43, so this shows that one subtable is chosen and the two are
  // not merged.
  EXPECT_FALSE(hasCodePoint(*f, 0x43));
  // Two (3,1) format 4 records: the first.
  f = cmapFont(cmapTable({{3, 1, f4}, {3, 1, f4b}}));
  // The second record would have given glyph 5.
  EXPECT_EQ(glyphIndex(*f, 0x41), 1);
  EXPECT_EQ(glyphIndex(*f, 0x43), 3);
  // U+FFFF is never mapped by format 4.
  EXPECT_EQ(glyphIndex(*f, 0xFFFE), (0xFFFE + 100) & 0xFFFF);
  EXPECT_FALSE(hasCodePoint(*f, 0xFFFF));
  auto codes = codePointsOfGlyph(*f, 2);
  EXPECT_EQ(codes, std::vector<int32_t>{0x42});
  // Format 0, and a lone record that scores 0 still being used (format 6).
  std::string f0 = u16(0) + u16(262) + u16(0) + std::string(256, '\0');
  // The glyph bytes start after a six-byte header, one byte per character code.
  f0[6 + 0x61] = 3;
  f = cmapFont(cmapTable({{1, 0, f0}}));
  EXPECT_EQ(glyphIndex(*f, 'a'), 3);
  // The other 255 codes hold glyph 0 and are not stored in the map.
  EXPECT_EQ(f->cmap.size(), 1u);
  // Starts at 0x30 with two entries, glyphs 4 and 0. A zero here means unmapped, unlike in a
  // format 12 group.
  const std::string f6 = u16(6) + u16(14) + u16(0) + u16(0x30) + u16(2) + u16(4) + u16(0);
  f = cmapFont(cmapTable({{3, 1, f6}}));
  EXPECT_EQ(glyphIndex(*f, 0x30), 4);
  EXPECT_FALSE(hasCodePoint(*f, 0x31));
  // Format 13: one glyph for the group; glyph 0 groups skipped.
  f = cmapFont(cmapTable({{0, 6, cmapFormat12({{0x100, 0x1FF, 7}, {0x300, 0x3FF, 0}}, 13)}}));
  EXPECT_EQ(glyphIndex(*f, 0x180), 7);
  EXPECT_FALSE(hasCodePoint(*f, 0x300));
  // Format 10.
  const std::string f10 = u16(10) + u16(0) + u32(26) + u32(0) + u32(0x10000) + u32(3) + u16(1) + u16(0) + u16(2);
  f = cmapFont(cmapTable({{3, 1, f10}}));
  EXPECT_EQ(glyphIndex(*f, 0x10000), 1);
  EXPECT_FALSE(hasCodePoint(*f, 0x10001));
  EXPECT_EQ(glyphIndex(*f, 0x10002), 2);
}

// A (3, 0) symbol subtable keeps its characters at 0xF000 and above. A lookup of 0x41 must
// therefore also find the entry at 0xF041, and the full code must go on working.
TEST(CharacterMaps, SymbolFontsAnswerTheLowRange) {
  FontPtr f = cmapFont(cmapTable({{3, 0, cmapFormat4({{0xF041, 0xF042, 1 - 0xF041}})}}));
  EXPECT_EQ(glyphIndex(*f, 0x41), 1);
  EXPECT_EQ(glyphIndex(*f, 0x42), 2);
  EXPECT_EQ(glyphIndex(*f, 0xF041), 1);
}

TEST(CharacterMaps, Format4RangeOffsets) {
  // One segment 0x61..0x63 read through idRangeOffset from a glyph array (5, 0, 7), delta 1.
  std::string body = u16(0) + u16(4) + u16(0) + u16(0) + u16(0) + u16(0x63) + u16(0xFFFF) + u16(0) + u16(0x61) + u16(0xFFFF) +
                     u16(1) + u16(1) + u16(4) + u16(0) + u16(5) + u16(0) + u16(7);
  std::string sub = u16(4) + u16(4 + static_cast<int64_t>(body.size())) + body;
  FontPtr f = cmapFont(cmapTable({{3, 1, sub}}));
  // The offset 4 counts from its own position, skipping itself and the last segment's offset to
  // reach the glyph array. Code 0x61 finds 5 and adds the delta of 1 to give 6. A zero in the
  // array, as for 0x62, means unmapped and gets no delta.
  EXPECT_EQ(glyphIndex(*f, 0x61), 6);
  EXPECT_FALSE(hasCodePoint(*f, 0x62));
  EXPECT_EQ(glyphIndex(*f, 0x63), 8);
}

TEST(CharacterMaps, HugeGroupsStopAtTheCodeSpace) {
  // 3000 groups of 65,537 codes each would ask for two hundred million entries.
  std::vector<std::tuple<int64_t, int64_t, int64_t>> groups;
  // The groups follow each other without gaps. Seventeen of them already reach 17 * 65537 =
  // 1,114,129 codes, past the 1,114,112 of the Unicode range, so the rest can add nothing.
  for (int64_t i = 0; i < 3000; ++i) groups.emplace_back(i * 65537, i * 65537 + 65536, 1);
  FontPtr f = cmapFont(cmapTable({{3, 10, cmapFormat12(groups)}}));
  EXPECT_EQ(f->cmap.size(), 0x110000u);
  // A group of more than 65,537 codes is skipped; one that ends before it starts adds nothing.
  f = cmapFont(cmapTable({{3, 10, cmapFormat12({{0, 65537, 1}, {10, 5, 1}, {20, 20, 3}})}}));
  EXPECT_EQ(f->cmap.size(), 1u);
  EXPECT_EQ(glyphIndex(*f, 20), 3);
}

TEST(CharacterMaps, DamagedSubtablesRaiseTheBoundsError) {
  std::string f12 = cmapFormat12({{0x41, 0x42, 1}});
  f12.replace(12, 4, u32(50));  // 50 groups announced, one present
  Tables t = minimalTables();
  t.emplace_back("cmap", f12.substr(0, 0));
  std::string cmap = cmapTable({{3, 10, f12}});
  setTable(t, "cmap", cmap);
  std::string bytes = buildSfnt(t);
  // Fifty groups need 16 + 12 * 50 = 616 bytes, which runs past the end of the file. Only the
  // start of the message is compared, because the bounds error's wording is not fixed here.
  EXPECT_TRUE(messageOf(bytes).rfind("IndexError", 0) == 0) << messageOf(bytes);
}

// Each subtable gets a six-byte header of version, length and coverage, and the length includes
// that header. The high byte of coverage is the format, and its lowest bit marks horizontal
// kerning.
std::string kernTable(int version, const std::vector<std::pair<int, std::string>>& subtables) {
  std::string t = u16(version) + u16(static_cast<int64_t>(subtables.size()));
  for (const auto& [coverage, body] : subtables) t += u16(0) + u16(6 + static_cast<int64_t>(body.size())) + u16(coverage) + body;
  return t;
}

// The three zeros after the count stand in for the binary search fields, and the pairs keep the
// order given. Negative values are stored in 16-bit two's complement.
std::string kernPairs(const std::vector<std::tuple<int, int, int>>& pairs) {
  std::string b = u16(static_cast<int64_t>(pairs.size())) + u16(0) + u16(0) + u16(0);
  for (auto [l, r, v] : pairs) b += u16(l) + u16(r) + u16(v);
  return b;
}

TEST(KernTables, VersionsFormatsAndLaterPairs) {
  Tables t = minimalTables();
  setTable(t, "kern", kernTable(0, {{0x0201, kernPairs({{1, 1, -50}})},  // format 2: skipped
                                    {0x0001, kernPairs({{1, 0, -20}, {0, 1, 15}, {1, 0, -30}})},
                                    {0x0000, kernPairs({{0, 0, 99}})}}));  // not horizontal
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(kerning(*f, 1, 1), 0);
  // The pair (1, 0) occurs twice, with -20 and then -30, and the later value wins.
  EXPECT_EQ(kerning(*f, 1, 0), -30);
  EXPECT_EQ(kerning(*f, 0, 1), 15);
  EXPECT_EQ(kerning(*f, 0, 0), 0);
  // The same kind of pair worked under version 0, so the zero below comes from the version number
  // alone.
  setTable(t, "kern", kernTable(1, {{0x0001, kernPairs({{1, 0, -20}})}}));
  f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(kerning(*f, 1, 0), 0);
}

TEST(FontNames, RanksAndDecoding) {
  // Records of different platforms and languages compete for each name id, and the best one is
  // deliberately not the first in the table.
  const std::vector<NameRecord> records = {
      {1, 0, 0, 1, "Mac\xE9"},
      {0, 3, 0, 1, utf16be("Unicode")},
      {3, 1, 0x40C, 1, utf16be("French")},
      {3, 1, 0x409, 1, utf16be("English")},
      {3, 1, 0x40C, 2, utf16be("Gras")},
      {1, 0, 0, 2, "Mac"},
      {3, 1, 0x409, 2, ""},
  };
  FontNames n = parseNameTable(nameTable(records));
  EXPECT_EQ(n.family, "English");
  // The English style exists but is empty, so it must not win. The French Windows record is taken
  // ahead of the Mac one.
  EXPECT_EQ(n.style, "Gras");
  EXPECT_EQ(n.fullName, "English");  // no name 4
  n = parseNameTable(nameTable({{1, 0, 0, 1, "Mac\xE9"}, {3, 1, 0x409, 4, utf16be("Full")}}));
  // The Mac byte 0xE9 comes back as stored and is not turned into UTF-8.
  EXPECT_EQ(n.family, "Mac\xE9");
  EXPECT_EQ(n.fullName, "Full");
  // A record whose string leaves the table is skipped; a record cut short stops the scan.
  std::string t = nameTable({{3, 1, 0x409, 1, utf16be("Gone")}, {3, 1, 0x409, 2, utf16be("Kept")}});
  // Dropping the last byte shortens only "Kept", whose string is stored last, so "Gone" is still
  // read in full.
  EXPECT_EQ(parseNameTable(t.substr(0, t.size() - 1)).family, "Gone");
  EXPECT_EQ(parseNameTable(t.substr(0, t.size() - 1)).style, "");
  // Twenty bytes hold the 6-byte header, one whole 12-byte record and a piece of the next. The
  // strings, which start at byte 30, are cut off as well.
  EXPECT_EQ(parseNameTable(t.substr(0, 20)).family, "");
  EXPECT_EQ(parseNameTable("abc").family, "");
}

TEST(FontNames, Utf16) {
  // The lengths are passed explicitly because the strings contain zero bytes, which would
  // otherwise end them early.
  EXPECT_EQ(utf16beToUtf8(std::string("\0A\0\xE9\x20\xAC", 6)), "A\xC3\xA9\xE2\x82\xAC");
  // The surrogates D83D and DE00 combine to U+1F600, which takes four bytes in UTF-8.
  EXPECT_EQ(utf16beToUtf8(std::string("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16beToUtf8(std::string("\xD8\x3D\0A", 4)), "\xED\xA0\xBD" "A");  // unpaired, as it stands
  // An odd byte at the end is dropped.
  EXPECT_EQ(utf16beToUtf8(std::string("\0A\0", 3)), "A");
}

TEST(FontNames, StyleFlagsFromOs2AndHead) {
  Tables t = minimalTables();
  t.emplace_back("name", nameTable({{3, 1, 0x409, 1, utf16be("Fam")}, {3, 1, 0x409, 2, utf16be("Regular")}}));
  t.emplace_back("OS/2", os2Table(0x40));
  // Bit 2 of the head style marks italic, while the OS/2 flags say regular. Italic is still
  // expected, so an unset OS/2 bit doesn't overrule head.
  setTable(t, "head", headTable(1000, 0, 2));
  FontPtr f = parseTrueType(buildSfnt(t), 0);
  EXPECT_EQ(f->family, "Fam");
  EXPECT_FALSE(f->bold);
  EXPECT_TRUE(f->italic);
  // Now both flags come from OS/2, with the head style back at 0.
  setTable(t, "OS/2", os2Table(0x21));
  setTable(t, "head", headTable());
  f = parseTrueType(buildSfnt(t), 0);
  EXPECT_TRUE(f->bold);
  EXPECT_TRUE(f->italic);
  // Without a name table nothing is read, flags included.
  dropTable(t, "name");
  f = parseTrueType(buildSfnt(t), 0);
  EXPECT_FALSE(f->bold);
  EXPECT_EQ(f->family, "");
}

TEST(FaceProbing, ProbesHeaderTablesOnly) {
  Tables t = minimalTables();
  t.emplace_back("name", nameTable({{3, 1, 0x409, 1, utf16be("Probe")}, {3, 1, 0x409, 2, utf16be("Bold")}}));
  t.emplace_back("OS/2", os2Table(0x20));
  const std::string bytes = buildSfnt(t);
  int64_t largest = 0;
  // Stands in for a file and notes the longest read asked of it. A start past the end has to be
  // handled first, because substr would throw there.
  FontRangeReader reader = [&](int64_t off, int64_t len) {
    largest = std::max(largest, len);
    if (off >= static_cast<int64_t>(bytes.size())) return std::string();
    return bytes.substr(static_cast<size_t>(off), static_cast<size_t>(len));
  };
  // There is one result per requested face. A plain font has only face 0, so 1 and -1 come back as
  // not ok.
  auto faces = probeFaces(reader, {0, 1, -1});
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_TRUE(faces[0].ok);
  EXPECT_EQ(faces[0].family, "Probe");
  EXPECT_EQ(faces[0].style, "Bold");
  EXPECT_TRUE(faces[0].bold);
  EXPECT_FALSE(faces[1].ok);
  EXPECT_FALSE(faces[2].ok);
  // The file is 420 bytes long, so it was not read in one piece. The directory of eight tables
  // alone takes 12 + 16 * 8 = 140 bytes.
  EXPECT_LT(largest, 200);
  // Bitmap-only faces (no glyf with loca, no CFF) and faces without a family are not usable.
  Tables bitmap = t;
  dropTable(bitmap, "glyf");
  const std::string bb = buildSfnt(bitmap);
  EXPECT_FALSE(probeFaces([&](int64_t o, int64_t l) { return o < int64_t(bb.size()) ? bb.substr(o, l) : ""; }, {0})[0].ok);
  // If even the header can't be read, the list is empty and holds no entries marked as not ok.
  EXPECT_TRUE(probeFaces([](int64_t, int64_t) { return std::string("short"); }, {0}).empty());
}

TEST(FaceProbing, LargeWoffFilesAndMissingFiles) {
  const std::string path = scratchPath("big.woff");
  writeFile(path, "wOFF" + std::string(40, '\0'));
  // Grows the 44-byte file to 40 MiB without writing any data, so the size test costs little. The
  // file is expected to yield no faces.
  ASSERT_EQ(truncate(path.c_str(), int64_t{40} << 20), 0);
  EXPECT_TRUE(fontFileFaces(path, {}).empty());
  std::remove(path.c_str());
  EXPECT_TRUE(fontFileFaces(scratchPath("none.ttf"), {}).empty());
  const std::string woff = scratchPath("small.woff");
  writeFile(woff, woffOf(minimalTables(), true));
  auto faces = fontFileFaces(woff, {});
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FALSE(faces[0].ok);  // no name table
  std::remove(woff.c_str());
}

TEST(FaceProbing, FileReaderRanges) {
  const std::string path = scratchPath("range.bin");
  writeFile(path, "0123456789");
  FontFileReader r(path);
  EXPECT_EQ(readFontRange(r, 2, 3), "234");
  // A range that runs past the end is shortened to what exists, while a negative start, a start at
  // the end or a zero length gives an empty string.
  EXPECT_EQ(readFontRange(r, 8, 100), "89");
  EXPECT_EQ(readFontRange(r, 10, 1), "");
  EXPECT_EQ(readFontRange(r, -1, 4), "");
  EXPECT_EQ(readFontRange(r, 0, 0), "");
  std::remove(path.c_str());
}

TEST(FontAccessors, BytesTablesAndBox) {
  FontPtr f = parseTrueType(buildSfnt(minimalTables()), 0);
  // Compares pointers, not contents: the accessor hands out the font's own buffer.
  EXPECT_EQ(fontBytes(*f).get(), f->bytes.get());
  EXPECT_EQ(fontData(*f), *f->bytes);
  EXPECT_EQ(tableRange(*f, tagOf("head")).length, 54);
  // A table the font lacks is reported as a range of length 0, not as an error.
  EXPECT_EQ(tableRange(*f, tagOf("GPOS")).length, 0);
  const FontBBox box = fontBBox(*f);
  // The box is read from head, where headTable writes -100, -200, 900 and 800.
  EXPECT_EQ(box.xMin, -100);
  EXPECT_EQ(box.yMax, 800);
  // Byte 12 is where the first directory record starts, after the sfnt header.
  EXPECT_EQ(sfntTag(*f, 12), "head");
  EXPECT_EQ(numGlyphs(*f), 2);
}

// The character map and the kern pairs are read on first use, but their bounds are checked when
// the face is opened: a damaged table fails the opening, as it did when both were read at once.
TEST(LazyTables, DamagedListsFailTheOpening) {
  // cmap or kern as the file's last table, so that a list longer than the table runs off the end.
  auto lastTable = [](const std::string& tag, const std::string& bytes) {
    // The minimal font has neither cmap nor kern, so setTable appends the new table at the end. A
    // tag already present would be replaced in place and would not be last.
    Tables t = minimalTables();
    setTable(t, tag, bytes);
    return buildSfnt(t);
  };
  std::string longSegments = cmapFormat4({{0x41, 0x42, 1 - 0x41}});
  // Byte 6 holds twice the segment count. Each segment takes 8 bytes over the four arrays, so the
  // third one reaches 8 bytes past the table and the file.
  longSegments.replace(6, 2, u16(2 * 3));  // three segments announced, two present
  struct Case {
    const char* what;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"format 4 whole", lastTable("cmap", cmapTable({{3, 1, cmapFormat4({{0x41, 0x42, 1 - 0x41}})}})), false},
      {"format 4 arrays past the end", lastTable("cmap", cmapTable({{3, 1, longSegments}})), true},
      {"horizontal pairs whole", lastTable("kern", kernTable(0, {{0x0001, kernPairs({{1, 0, -20}})}})), false},
      {"horizontal pairs past the end",
       lastTable("kern", kernTable(0, {{0x0001, kernPairs({{1, 0, -20}}).replace(0, 2, u16(40))}})), true},
      {"vertical pairs past the end, never read",
       lastTable("kern", kernTable(0, {{0x0000, kernPairs({{1, 0, -20}}).replace(0, 2, u16(40))}})), false},
  };
  for (const Case& c : cases) {
    const std::string message = messageOf(c.bytes);
    if (c.damaged) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(message.rfind("IndexError", 0), 0u) << c.what << ": " << message;
    } else {
      EXPECT_EQ(message, "") << c.what;
    }
  }
  // Picks the two whole tables by their index in the list above, so the order of the cases
  // matters. It shows that passing the bounds check also leads to correct values on first use.
  FontPtr f = parseTrueType(cases[0].bytes, 0);
  EXPECT_EQ(glyphIndex(*f, 0x42), 2);
  f = parseTrueType(cases[2].bytes, 0);
  EXPECT_EQ(kerning(*f, 1, 0), -20);
}

TEST(LazyTables, SharedBytesAndFirstUseFromManyThreads) {
  auto bytes = std::make_shared<const std::string>(readFile(kDejaVuTtf));
  FontPtr shared = parseTrueType(bytes, 0);
  EXPECT_EQ(shared->bytes, bytes);  // the face reads the caller's bytes, no copy
  // A separate face, so that reading its map here leaves the shared one untouched until the
  // threads start.
  FontPtr reference = parseTrueType(*bytes, 0);
  const CharacterMap::Map expected = reference->cmap.map();
  // Guards the comparisons below, which two empty maps would also satisfy.
  ASSERT_GT(expected.size(), 1000u);
  // Threads that ask a fresh face at once all see the whole map, filled once.
  std::vector<std::thread> threads;
  // One slot per thread, allocated before any thread starts, so the writes need no lock. The index
  // is captured by value below because the loop goes on changing it.
  std::vector<int64_t> sums(8, 0);
  for (size_t k = 0; k < sums.size(); ++k)
    threads.emplace_back([&shared, &sums, k] {
      for (int32_t c = 0; c < 0x10000; ++c) sums[k] += glyphIndex(*shared, c);
    });
  // All threads must have finished before the sums are read and before the vectors go out of
  // scope.
  for (std::thread& t : threads) t.join();
  int64_t want = 0;
  for (int32_t c = 0; c < 0x10000; ++c) want += glyphIndex(*reference, c);
  // A thread that had seen a partly filled map would have read glyph 0 for some codes and come out
  // with a smaller sum.
  for (int64_t sum : sums) EXPECT_EQ(sum, want);
  EXPECT_TRUE(shared->cmap == reference->cmap);
}

}  // namespace
}  // namespace mirsel
