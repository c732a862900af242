// Fonts of Debian's font packages, and fonts made by fontTools, read by us and by fontTools.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "fonts/ttf.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

using fonttest::oracle;
using json = Json;

const std::string kDejaVuFonttools = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
const std::string kLiberationFonttools = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kLiberationBoldItalic = "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf";
const std::string kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const std::string kFreeSans = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
const std::string kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const std::string kGaramond = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";

// A test name from a font file's name: letters and digits only.
std::string fileStem(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  name = name.substr(0, name.rfind('.'));
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

FontPtr open(const std::string& path) {
  EXPECT_TRUE(fonttest::fileExists(path)) << path << " is missing: install scripts/test-packages.txt";
  return loadFontFile(path);
}

// Every glyph's contours against the oracle's: glyf points with their on-curve flags, or the
// charstring pen's points with control points marked (x, y and flag of each point in turn).
void expectOutlinesMatch(Font& font, const json& ref, const std::string& label) {
  const json& glyphs = ref.at("glyphs");
  ASSERT_EQ(static_cast<int32_t>(glyphs.size()), font.glyphCount) << label;
  int mismatches = 0;
  for (int32_t g = 0; g < font.glyphCount && mismatches < 5; ++g) {
    const GlyphShape shape = glyphShape(font, g);
    const json& contours = glyphs[static_cast<size_t>(g)];
    bool same = shape.contours.size() == contours.size();
    for (size_t c = 0; same && c < contours.size(); ++c) {
      const json& pts = contours[c];
      same = shape.contours[c].size() * 3 == pts.size();
      for (size_t i = 0; same && i < shape.contours[c].size(); ++i) {
        const GlyphPoint& p = shape.contours[c][i];
        const int flag = pts[3 * i + 2].get<int>();
        same = std::fabs(p.x - pts[3 * i].get<double>()) < 1e-6 && std::fabs(p.y - pts[3 * i + 1].get<double>()) < 1e-6 &&
               (ref.at("kind") == "glyf" ? (p.onCurve == (flag == 1) && !p.cubic)
                                         : (p.cubic == (flag == 2) && p.onCurve == (flag != 2)));
      }
    }
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << label << ": glyph " << g << " differs from fontTools: " << contours.dump().substr(0, 300);
    }
  }
}

struct FaceCase {
  std::string path;
  bool glyf;
};

class FontToolsFaces : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FontToolsFaces, MetricsCmapNamesAndOutlinesAgree) {
  const FaceCase& fc = GetParam();
  FontPtr font = open(fc.path);
  ASSERT_EQ(font->hasGlyf, fc.glyf);
  // One oracle run answers all three: starting Python and reading the font cost more than a question.
  const json all = oracle({"all", fc.path});
  ASSERT_FALSE(all.empty());
  const json& m = all.at("metrics");
  EXPECT_EQ(font->unitsPerEm, m["unitsPerEm"].get<double>());
  // The cmap subtable chosen by our scoring, decoded by fontTools.
  std::unordered_map<int32_t, int32_t> expected;
  for (const auto& [code, glyph] : m["cmap"].items()) expected[std::stoi(code)] = glyph.get<int32_t>();
  EXPECT_EQ(font->cmap.size(), expected.size()) << "subtable " << m["platform"] << "/" << m["encoding"];
  for (const auto& [code, glyph] : expected) ASSERT_EQ(glyphIndex(*font, code), glyph) << "U+" << std::hex << code;
  const json& hmtx = m["hmtx"];
  ASSERT_EQ(static_cast<int32_t>(hmtx.size()), font->glyphCount);
  for (int32_t g = 0; g < font->glyphCount; ++g) {
    auto [adv, lsb] = glyphHMetrics(*font, g);
    ASSERT_EQ(adv, hmtx[g][0].get<double>()) << "glyph " << g;
    ASSERT_EQ(lsb, hmtx[g][1].get<double>()) << "glyph " << g;
  }
  const json& faces = all.at("faces");
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(font->family, faces[0]["family"].get<std::string>());
  EXPECT_EQ(font->style, faces[0]["style"].get<std::string>());
  EXPECT_EQ(font->fullName, faces[0]["fullName"].get<std::string>());
  EXPECT_EQ(font->bold, faces[0]["bold"].get<bool>());
  EXPECT_EQ(font->italic, faces[0]["italic"].get<bool>());
  expectOutlinesMatch(*font, all.at("outlines"), fc.path);
}

INSTANTIATE_TEST_SUITE_P(Debian, FontToolsFaces,
                         ::testing::Values(FaceCase{kDejaVuFonttools, true}, FaceCase{kDejaVuBold, true},
                                           FaceCase{kLiberationFonttools, true}, FaceCase{kLiberationBoldItalic, true},
                                           FaceCase{kCantarell, false}, FaceCase{kFreeSans, false},
                                           FaceCase{kNimbus, false}),
                         [](const auto& info) { return fileStem(info.param.path); });

TEST(FontToolsFaces, DejaVuHasOffsetPlacedComposites) {
  // The outline test above covers composites only if the font has them: make sure it does, and
  // that at least one is placed away from the origin.
  FontPtr font = open(kDejaVuFonttools);
  // Only the composite flags: the outlines themselves are compared above.
  const json ref = oracle({"composites", kDejaVuFonttools});
  int composites = 0;
  for (int32_t g = 0; g < font->glyphCount; ++g)
    if (ref["composite"][g].get<bool>()) {
      ++composites;
      EXPECT_FALSE(compositeComponents(*font, g).empty()) << g;
    }
  EXPECT_GT(composites, 100);
  const int32_t aacute = glyphIndex(*font, 0xE1);
  ASSERT_TRUE(ref["composite"][aacute].get<bool>());
  EXPECT_EQ(compositeComponents(*font, aacute).size(), 2u);
  EXPECT_TRUE(compositeComponents(*font, glyphIndex(*font, 'a')).empty());
}

struct KernCase {
  std::string path;
  std::string source;  // "kern", "gpos", or "none"
  bool anyNonZero;
};

class FontToolsKerning : public ::testing::TestWithParam<KernCase> {};

TEST_P(FontToolsKerning, PairsAgree) {
  const KernCase& kc = GetParam();
  FontPtr font = open(kc.path);
  const json k = oracle({"kern", kc.path});
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k["source"].get<std::string>(), kc.source);
  int nonZero = 0;
  for (const json& p : k["pairs"]) {
    const double v = kerning(*font, p[0].get<int32_t>(), p[1].get<int32_t>());
    ASSERT_EQ(v, p[2].get<double>()) << "pair " << p[0] << " " << p[1];
    nonZero += v != 0;
  }
  EXPECT_EQ(nonZero > 0, kc.anyNonZero);
  // Asked twice (the second answer comes from the cache on GPOS faces).
  if (!k["pairs"].empty()) {
    const json& p = k["pairs"][0];
    EXPECT_EQ(kerning(*font, p[0].get<int32_t>(), p[1].get<int32_t>()), p[2].get<double>());
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, FontToolsKerning,
                         ::testing::Values(KernCase{kDejaVuFonttools, "kern", true}, KernCase{kLiberationFonttools, "kern", true},
                                           KernCase{kFreeSans, "kern", true},
                                           KernCase{kNimbus, "gpos", true}, KernCase{kGaramond, "gpos", true},
                                           KernCase{kCantarell, "gpos", false}),
                         [](const auto& info) { return fileStem(info.param.path); });

TEST(FontToolsKerning, TrueTypeFaceWithOnlyGposHasNoKerning) {
  // Debian's Liberation Sans carries a kern table beside GPOS; without it, its GPOS "kern"
  // feature is not consulted for a glyf face.
  const std::string path = fonttest::scratchPath("nokern.ttf");
  std::string err;
  oracle({"make", "nokern", path, kLiberationFonttools}, &err);
  ASSERT_TRUE(fonttest::fileExists(path)) << err;
  FontPtr font = open(path);
  EXPECT_FALSE(font->tables.count(tagOf("kern")));
  EXPECT_TRUE(font->tables.count(tagOf("GPOS")));
  EXPECT_TRUE(font->gposSubtables.empty());
  EXPECT_EQ(oracle({"kern", path})["source"], "none");
  for (char a : std::string("AVTWYLo"))
    for (char b : std::string("AVTWYLo.,"))
      EXPECT_EQ(kerning(*font, glyphIndex(*font, a), glyphIndex(*font, b)), 0.0);
  std::remove(path.c_str());
}

TEST(FontToolsKerning, ZeroPairInAFormat2SubtableEndsItsLookup) {
  const std::string path = fonttest::scratchPath("gposzero.otf");
  std::string err;
  oracle({"make", "gposzero", path}, &err);
  ASSERT_TRUE(fonttest::fileExists(path)) << err;
  FontPtr font = open(path);
  ASSERT_EQ(font->gposLookupEnds.size(), 2u);
  const int32_t a = glyphIndex(*font, 'a'), b = glyphIndex(*font, 'b'), c = glyphIndex(*font, 'c');
  // a-b: 0 from the first subtable of the first lookup (the -50 after it is not reached), -7 from
  // the second lookup. c-b: -50 from the second subtable. c-c: -50 and -3.
  EXPECT_EQ(kerning(*font, a, b), -7);
  EXPECT_EQ(kerning(*font, c, b), -50);
  EXPECT_EQ(kerning(*font, c, c), -53);
  EXPECT_EQ(kerning(*font, b, a), 0);
  const json k = oracle({"kern", path});
  for (const json& p : k["pairs"])
    EXPECT_EQ(kerning(*font, p[0].get<int32_t>(), p[1].get<int32_t>()), p[2].get<double>());
  std::remove(path.c_str());
}

TEST(FontToolsKerning, GaramondUsesBothPairFormats) {
  const json k = oracle({"kern", kGaramond});
  EXPECT_EQ(k["formats"], json::array({1, 2}));
}

TEST(FontToolsMade, Cff2FromCantarellOutlines) {
  const std::string path = fonttest::scratchPath("cff2.otf");
  std::string err;
  ASSERT_FALSE(oracle({"make", "cff2", path, kCantarell}, &err).is_null()) << err;
  FontPtr font = open(path);
  ASSERT_TRUE(font->cff);
  ASSERT_TRUE(font->tables.count(tagOf("CFF2")));
  expectOutlinesMatch(*font, oracle({"outlines", path}), "CFF2");
  // The same outlines as the CFF original.
  FontPtr original = open(kCantarell);
  const int32_t a = glyphIndex(*original, 'a');
  EXPECT_EQ(glyphShape(*font, glyphIndex(*font, 'a')).contours.size(), glyphShape(*original, a).contours.size());
  std::remove(path.c_str());
}

TEST(FontToolsMade, CidKeyedFacesPickTheirFontDicts) {
  for (const char* kind : {"cid0", "cid3"}) {
    const std::string path = fonttest::scratchPath(std::string(kind) + ".otf");
    std::string err;
    json made = oracle({"make", kind, path}, &err);
    ASSERT_TRUE(fonttest::fileExists(path)) << err;
    FontPtr font = open(path);
    const json ref = oracle({"outlines", path});
    expectOutlinesMatch(*font, ref, kind);
    // Glyphs 1 and 3 take the second font DICT, whose subroutine draws the larger square.
    for (int32_t g = 0; g < 5; ++g) EXPECT_EQ(glyphShape(*font, g).xMax, (g % 2) ? 200 : 100) << kind << " " << g;
    std::remove(path.c_str());
  }
}

// maxp claims 2,000 glyphs, loca and hmtx hold three: the three read as fontTools reads them,
// and every glyph past loca is empty: no outline (its loca entries would be glyf's bytes, its
// data any table's), the last advance as hmtx gives it, and bearing 0 (hmtx holds none for it).
TEST(FontToolsMade, GlyphsPastTheLocaTableAreEmpty) {
  const std::string path = fonttest::scratchPath("shortloca.ttf");
  std::string err;
  ASSERT_FALSE(oracle({"make", "shortloca", path}, &err).is_null()) << err;
  FontPtr font = open(path);
  ASSERT_EQ(font->glyphCount, 2000);
  const json ref = oracle({"outlines", path, "3"});
  ASSERT_EQ(ref.at("glyphs").size(), 3u) << ref.dump();
  for (int32_t g = 0; g < 3; ++g) {
    const GlyphShape shape = glyphShape(*font, g);
    ASSERT_EQ(shape.contours.size(), ref["glyphs"][size_t(g)].size()) << g;
    EXPECT_EQ(shape.advance, 500 + 100 * g);
  }
  EXPECT_EQ(glyphShape(*font, 2).xMax, 200);
  for (int32_t g = 3; g < 2000; ++g) {
    EXPECT_TRUE(glyfOutline(*font, g, 0).empty()) << g;
    EXPECT_EQ(glyphDataRange(*font, g).length, 0) << g;
    EXPECT_TRUE(compositeComponents(*font, g).empty()) << g;
    const GlyphShape shape = glyphShape(*font, g);
    EXPECT_TRUE(shape.contours.empty()) << g;
    EXPECT_EQ(shape.advance, 700) << g;
    EXPECT_EQ(shape.leftSideBearing, 0) << g;
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace mirsel
