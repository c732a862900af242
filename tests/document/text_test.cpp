// Text laid out into outlines and caret stops, against the same layout computed from fontTools'
// glyphs, advances and kern pairs.
#include <gtest/gtest.h>

#include <cmath>

#include "document/carets.h"
#include "document/textpaths.h"
#include "fonts/ttf.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

using nlohmann::json;

// The layout code and the Python oracle read the same installed font file, so the comparison does
// not depend on the font's version. Numbers written into the tests, such as 1493, do.
const std::string kDejaVuText = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A CFF face stores cubic curves, where DejaVu's TrueType outlines are quadratic, so the two fonts
// take different ways to the same kind of path.
const std::string kCantarellText = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

struct TextCase {
  std::string name;
  std::string font;
  TextProps props;
};

// Both spacings are percentages, with 100 for the font's own advance or line distance. The
// rotation is in radians.
TextProps props(const std::string& text, double size, TextAlign align = TextAlign::left, double charSpacing = 100,
                double lineSpacing = 100, Vec2 anchor = {0, 0}, double rotation = 0) {
  TextProps p;
  p.text = text;
  p.size = size;
  p.align = align;
  p.charSpacing = charSpacing;
  p.lineSpacing = lineSpacing;
  p.anchor = anchor;
  p.rotation = rotation;
  return p;
}

// The points run counter-clockwise from angle 0, and the first is not repeated at the end, so the
// closing edge depends on the closed flag given to onCurve.
Polyline circlePoints(double cx, double cy, double r, int n) {
  Polyline out;
  for (int i = 0; i < n; ++i) out.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
  return out;
}

// Works on its own copy of the properties. The position and offset are lengths in the units of the
// curve, and hasCurvePos is set with the position, even when that is 0.
TextProps onCurve(TextProps p, const Polyline& curve, bool closed, double pos, double offset) {
  p.onCurve = true;
  p.curve = pathFromPoints(curve, closed);
  p.hasCurvePos = true;
  p.curvePos = pos;
  p.curveOffset = offset;
  return p;
}

// Hands one case to the Python oracle as a JSON file and parses what it prints. A failed run is
// reported with the script's error output and gives an empty object, so the caller has to check
// for "paths" before it reads further. The alignment travels as the enum's integer, so the order
// of TextAlign is part of the agreement with the script.
json oracleLayout(const std::string& font, const TextProps& p) {
  json c = {{"font", font},
            {"text", p.text},
            {"size", p.size},
            {"align", static_cast<int>(p.align)},
            {"charSpacing", p.charSpacing},
            {"lineSpacing", p.lineSpacing},
            {"anchor", {p.anchor.x, p.anchor.y}},
            {"rotation", p.rotation},
            {"onCurve", p.onCurve},
            {"closed", p.curve.closed},
            {"curvePos", p.curvePos},
            {"curveOffset", p.curveOffset}};
  // Just the vertex points are passed on, so a test curve must consist of straight segments;
  // bezier controls would be lost on the way.
  json pts = json::array();
  for (const PathVertex& v : p.curve.verts) pts.push_back({v.p.x, v.p.y});
  c["curve"] = pts;
  const std::string path = fonttest::scratchPath("text-case.json");
  fonttest::writeFile(path, c.dump());
  std::string out, err;
  const int rc =
      fonttest::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/text_oracle.py", path}, &out, &err);
  std::remove(path.c_str());
  EXPECT_EQ(rc, 0) << err;
  // json::parse throws on text that is not JSON, so the output is parsed only after a clean exit.
  return rc == 0 ? json::parse(out) : json::object();
}

std::vector<TextCase> layoutCases() {
  const Polyline openLine = {{0, 0}, {30, 0}, {40, 10}};
  // The circle is about 94.2 long, so the text centred at 90 runs across the point where the curve
  // closes.
  const Polyline circle = circlePoints(50, 50, 15, 360);
  // The accented case holds two characters of two bytes each, where counting bytes as characters
  // would show. In "AB\r\nC\rD" the lone carriage return is dropped, so the lines are "AB" and
  // "CD".
  return {
      {"AVA", kDejaVuText, props("AVA", 10, TextAlign::left, 100, 100, {5, 7})},
      {"AVA spaced, centred, rotated", kDejaVuText, props("AVA", 10, TextAlign::center, 50, 100, {1, 2}, 0.3)},
      {"Hi right-aligned upright", kDejaVuText, props("Hi", 10, TextAlign::right, 100, 100, {20, 0}, M_PI / 2)},
      {"O", kDejaVuText, props("O", 10)},
      {"accented", kDejaVuText, props("\xC3\xA9\xC3\x85", 10, TextAlign::left, 120)},
      {"CFF face", kCantarellText, props("AVA", 10, TextAlign::center)},
      {"two lines", kDejaVuText, props("AB\r\nC\rD", 10, TextAlign::right, 100, 200, {3, 4}, -0.2)},
      {"open line", kDejaVuText, onCurve(props("AVAVAVAVAVAVA", 5), openLine, false, 3, 2)},
      {"open line before its start", kDejaVuText, onCurve(props("AVA", 5, TextAlign::right), openLine, false, 1, 0)},
      {"closed circle", kDejaVuText, onCurve(props("WRAP AROUND", 6, TextAlign::center), circle, true, 90, 0)},
      {"curve, first line only", kCantarellText, onCurve(props("AB\nCD", 6), openLine, false, 2, -1)},
  };
}

// Carries no state of its own. Each TextCase becomes a separate test, so a failed assertion ends
// that case and the others still run.
class TextLayoutCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLayoutCases, PathsEqualTheFontToolsLayout) {
  const TextCase& tc = GetParam();
  FontPtr font = loadFontFile(tc.font);
  const std::vector<Path> paths = layoutTextPaths(tc.props, font.get());
  const json ref = oracleLayout(tc.font, tc.props);
  ASSERT_TRUE(ref.contains("paths"));
  // The counts of paths and vertices are asserted before the loops, since these index both sides
  // with the same number.
  ASSERT_EQ(paths.size(), ref["paths"].size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const Path& p = paths[i];
    const json& r = ref["paths"][i];
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.verts.size(), r.size()) << "path " << i;
    for (size_t k = 0; k < r.size(); ++k) {
      // A reference vertex is a row of x, y and a kind; kind 3 marks a bezier and is followed by
      // the coordinates of its two controls.
      const PathVertex& v = p.verts[k];
      const double tol = 1e-9;
      ASSERT_NEAR(v.p.x, r[k][0].get<double>(), tol) << "path " << i << " vertex " << k;
      ASSERT_NEAR(v.p.y, r[k][1].get<double>(), tol) << "path " << i << " vertex " << k;
      ASSERT_EQ(v.kind == SegmentKind::bezier, r[k][2].get<int>() == 3) << "path " << i << " vertex " << k;
      if (v.kind == SegmentKind::bezier) {
        ASSERT_NEAR(v.c1.x, r[k][3].get<double>(), tol);
        ASSERT_NEAR(v.c1.y, r[k][4].get<double>(), tol);
        ASSERT_NEAR(v.c2.x, r[k][5].get<double>(), tol);
        ASSERT_NEAR(v.c2.y, r[k][6].get<double>(), tol);
      }
    }
  }
  // Curved text is compared here by its outlines alone; PastTheEndOfAnOpenCurve checks caret stops
  // on a curve.
  if (!tc.props.onCurve) {
    // Caret stops at the sums of the same advances and kerning.
    const TextCarets carets = textCarets(tc.props, font);
    const json& lines = ref["carets"];
    ASSERT_EQ(carets.lines.size(), lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
      ASSERT_EQ(carets.lines[l].size(), lines[l].size());
      for (size_t k = 0; k < lines[l].size(); ++k) {
        const CaretStop& s = carets.lines[l][k];
        EXPECT_EQ(s.line, static_cast<int32_t>(l));
        EXPECT_EQ(s.byteIndex, lines[l][k][2].get<int32_t>());
        EXPECT_NEAR(s.position.x, lines[l][k][0].get<double>(), 1e-9);
        EXPECT_NEAR(s.position.y, lines[l][k][1].get<double>(), 1e-9);
      }
    }
  }
}

// GoogleTest accepts letters, digits and underscores in these names and needs them to be distinct,
// so two cases must still differ once spaces and commas are gone: "two lines" becomes "twolines".
INSTANTIATE_TEST_SUITE_P(Fonts, TextLayoutCases, ::testing::ValuesIn(layoutCases()), [](const auto& info) {
  std::string out;
  // std::isalnum is undefined for negative values, which a plain char may hold, hence the cast.
  for (char c : info.param.name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
});

TEST(TextLayout, ScaleKerningAndLines) {
  FontPtr dejavu = loadFontFile(kDejaVuText);
  // DejaVu's H is 1493 of its 2048 units tall.
  EXPECT_EQ(capHeight(*dejavu), 1493);
  // The size of a text is the height of its capital H, not the em: at size 10, 1493 font units
  // become 10.
  EXPECT_DOUBLE_EQ(textScale(*dejavu, 10), 10.0 / 1493);
  const int32_t a = glyphIndex(*dejavu, 'A'), v = glyphIndex(*dejavu, 'V');
  // The widths below rely on a kern that is not zero; without one, the check at 50 % could not
  // tell scaled kerning from unscaled.
  EXPECT_LT(kerning(*dejavu, a, v), 0);
  // charSpacing scales advances only: the width at 50 % is half the advances plus the full kerning.
  const double scale = textScale(*dejavu, 10);
  const double adv = (2 * glyphAdvance(*dejavu, a) + glyphAdvance(*dejavu, v)) * scale;
  // The pairs are ordered: "AVA" meets A before V and then V before A, and each is looked up on
  // its own.
  const double kern = (kerning(*dejavu, a, v) + kerning(*dejavu, v, a)) * scale;
  EXPECT_NEAR(lineWidth("AVA", *dejavu, scale, 100), adv + kern, 1e-12);
  EXPECT_NEAR(lineWidth("AVA", *dejavu, scale, 50), adv / 2 + kern, 1e-12);
  // The returned views may point into this string, so it has to outlive them.
  std::string storage;
  EXPECT_EQ(textLines("AB\r\nC", storage), (std::vector<std::string_view>{"AB", "C"}));
  // A carriage return alone does not end a line; it is removed and its neighbours join.
  EXPECT_EQ(textLines("A\rB", storage), (std::vector<std::string_view>{"AB"}));
  EXPECT_TRUE(textLines("", storage).empty());
  // Three ways to get no outlines without an error: no text, no font, and a glyph without
  // contours.
  EXPECT_TRUE(layoutTextPaths(props("", 10), dejavu.get()).empty());
  EXPECT_TRUE(layoutTextPaths(props("A", 10), nullptr).empty());
  EXPECT_TRUE(layoutTextPaths(props(" ", 10), dejavu.get()).empty());
}

TEST(TextLayout, GlyphPathsOfQuadraticsAndTransforms) {
  FontPtr dejavu = loadFontFile(kDejaVuText);
  // "O": two closed paths of cubic segments.
  const std::vector<Path> o = glyphPaths(*dejavu, glyphIndex(*dejavu, 'O'), translation(0, 0));
  ASSERT_EQ(o.size(), 2u);
  for (const Path& p : o) {
    EXPECT_TRUE(p.closed);
    // DejaVu's curves have one control point each, while a path vertex carries two, so glyphPaths
    // raises them to cubics.
    for (const PathVertex& v : p.verts) EXPECT_EQ(v.kind, SegmentKind::bezier);
  }
  // translation (10, 20) after scaling 0.01 puts font point (500, 700) at (15, 27): a glyph
  // whose first point is there.
  FontPtr made = parseTrueType(fonttest::readFile(kDejaVuText), 0);
  // The shapes are planted in the glyph cache of a separately parsed font, so that dejavu keeps
  // its real outlines for the last check. In a contour point the third value tells a point on the
  // curve (true) from a control (false).
  GlyphShape box;
  box.contours.push_back({{500, 700, true, false}, {600, 700, true, false}, {600, 800, true, false}});
  made->glyphCache[1] = box;
  // mulAffine applies its second argument first: 500 * 0.01 + 10 = 15 and 700 * 0.01 + 20 = 27.
  // The other order would give (5.1, 7.2).
  const std::vector<Path> moved = glyphPaths(*made, 1, mulAffine(translation(10, 20), scaling(0.01, 0.01)));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_DOUBLE_EQ(moved[0].verts[0].p.x, 15);
  EXPECT_DOUBLE_EQ(moved[0].verts[0].p.y, 27);
  EXPECT_EQ(moved[0].verts.size(), 3u);
  // A contour of quadratic controls only starts at the midpoint of its first two points.
  GlyphShape offOnly;
  offOnly.contours.push_back({{0, 0, false, false}, {100, 0, false, false}, {100, 100, false, false}, {0, 100, false, false}});
  made->glyphCache[2] = offOnly;
  const std::vector<Path> round = glyphPaths(*made, 2, translation(0, 0));
  ASSERT_EQ(round.size(), 1u);
  EXPECT_EQ(round[0].verts[0].p.x, 50);
  EXPECT_EQ(round[0].verts[0].p.y, 0);
  // Between two neighbouring controls lies an implied point at their midpoint, so four controls
  // give four curves and as many vertices.
  EXPECT_EQ(round[0].verts.size(), 4u);
  EXPECT_TRUE(glyphPaths(*dejavu, glyphIndex(*dejavu, ' '), translation(0, 0)).empty());
}

// Without a glyph for H the cap height falls back to 0.7 of the em: 0.7 * 2048 = 1433.6. The em is
// set by hand so that the result does not hang on the font file.
TEST(TextLayout, NoCapitalH) {
  FontPtr f = parseTrueType(fonttest::readFile(kDejaVuText), 0);
  f->cmap.erase('H');
  f->unitsPerEm = 2048;
  EXPECT_DOUBLE_EQ(capHeight(*f), 1433.6);
}

// The second argument of curvePointAt is the total length of the curve, which the caller has to
// supply. On an open curve, positions outside it continue straight along the end edges: 13 on a
// line of length 10 gives x = 13.
TEST(TextLayout, CurvePoints) {
  const Polyline line = {{0, 0}, {10, 0}};
  CurvePoint p = curvePointAt(line, 10, false, 13);
  EXPECT_DOUBLE_EQ(p.point.x, 13);
  p = curvePointAt(line, 10, false, -2);
  EXPECT_DOUBLE_EQ(p.point.x, -2);
  const Polyline square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A closed curve wraps around its length: 45 becomes 5, on the bottom edge. Likewise -5 becomes
  // 35, halfway down the closing edge from (0, 10) to (0, 0), which is not in the point list.
  p = curvePointAt(square, 40, true, 45);
  EXPECT_DOUBLE_EQ(p.point.x, 5);
  EXPECT_DOUBLE_EQ(p.point.y, 0);
  p = curvePointAt(square, 40, true, -5);
  EXPECT_DOUBLE_EQ(p.point.x, 0);
  EXPECT_DOUBLE_EQ(p.point.y, 5);
  EXPECT_DOUBLE_EQ(p.dir.y, -1);
}

TEST(Carets, ThePartsCases) {
  FontPtr f = loadFontFile(kDejaVuText);
  // An empty text: one line, one stop at the anchor.
  TextCarets c = textCarets(props("", 10, TextAlign::left, 100, 100, {3, 4}), f);
  ASSERT_EQ(c.lines.size(), 1u);
  ASSERT_EQ(c.lines[0].size(), 1u);
  EXPECT_EQ(c.lines[0][0].byteIndex, 0);
  EXPECT_EQ(c.lines[0][0].position.x, 3);
  EXPECT_EQ(c.lines[0][0].position.y, 4);
  // Both are measured from the baseline with up as positive, so the descent is negative;
  // nearestCaretStop below takes them with these signs.
  EXPECT_GT(c.ascent, 0);
  EXPECT_LT(c.descent, 0);
  // U+00E9: stops at bytes 0 and 2.
  c = textCarets(props("\xC3\xA9", 10), f);
  ASSERT_EQ(c.lines[0].size(), 2u);
  EXPECT_EQ(c.lines[0][1].byteIndex, 2);
  // Centred: the first stop half the width before the anchor, the last half after it.
  TextProps centred = props("MMMM", 10, TextAlign::center, 100, 100, {7, 0});
  TextLayout layout{f, textScale(*f, 10), centred, {}, 0};
  const double w = textLineWidth("MMMM", layout);
  // The width at 100 % is w, so 2000 / w percent makes it 20. This works because the line has no
  // kerning between its Ms; kerning would not scale along.
  centred.charSpacing = 100 * 20 / w;  // a line of 20 mm
  c = textCarets(centred, f);
  EXPECT_NEAR(c.lines[0].front().position.x, 7 - 10, 1e-9);
  EXPECT_NEAR(c.lines[0].back().position.x, 7 + 10, 1e-9);
  // Rotation by a quarter turn.
  c = textCarets(props("A", 10, TextAlign::left, 100, 100, {0, 0}, M_PI / 2), f);
  // The cosine of M_PI / 2 is about 6e-17 in doubles, not 0, so these comparisons need a
  // tolerance.
  EXPECT_NEAR(c.lines[0][0].direction.x, 0, 1e-15);
  EXPECT_NEAR(c.lines[0][0].direction.y, 1, 1e-15);
  EXPECT_NEAR(c.lines[0][0].up.x, -1, 1e-15);
  EXPECT_NEAR(c.lines[0][0].up.y, 0, 1e-15);
  // caretStopAt past the end, and row -1.
  c = textCarets(props("AB\nC", 10), f);
  // A stop index past the end gives the last stop of the row, here after "AB" at byte 2, whereas a
  // row out of range is not found at all.
  CaretFound at = caretStopAt(c.lines, 0, 99);
  ASSERT_TRUE(at.found);
  EXPECT_EQ(at.stop.byteIndex, 2);
  EXPECT_EQ(caretStopAt(c.lines, 1, 0).stop.line, 1);
  EXPECT_FALSE(caretStopAt(c.lines, -1, 0).found);
  EXPECT_FALSE(caretStopAt(c.lines, 2, 0).found);
  // nearestCaretStop: a point exactly between two stops gives the earlier one.
  const CaretStop& s0 = c.lines[0][0];
  // Both references point into c.lines, so c must not be assigned again while they are in use.
  const CaretStop& s1 = c.lines[0][1];
  const Vec2 mid{(s0.position.x + s1.position.x) / 2, (s0.position.y + s1.position.y) / 2};
  // The first stop lies at x = 0, so halving the second one's x is exact and the two distances tie
  // without rounding error.
  NearestCaret near = nearestCaretStop(c.lines, c.ascent, c.descent, mid);
  ASSERT_TRUE(near.found);
  EXPECT_EQ(near.line, 0);
  EXPECT_EQ(near.byteIndex, 0);
  EXPECT_FALSE(nearestCaretStop({}, 1, -1, mid).found);
  // With no stops the distance is infinite, so it loses any comparison with a real one.
  EXPECT_TRUE(std::isinf(nearestCaretStop({}, 1, -1, mid).distance));
  // Without a font there are no lines at all, unlike an empty text with a font, which still has
  // one stop.
  EXPECT_TRUE(textCarets(props("A", 10), nullptr).lines.empty());
}

TEST(Carets, PastTheEndOfAnOpenCurve) {
  FontPtr f = loadFontFile(kDejaVuText);
  const TextProps p = onCurve(props("AVAVAVAVAV\nXY", 5), {{0, 0}, {10, 0}, {10, 10}}, false, 0, 1.5);
  const TextCarets c = textCarets(p, f);
  ASSERT_EQ(c.lines.size(), 2u);
  // Just the first line is set on the curve. The second keeps an empty row, so row numbers still
  // match the lines of the text.
  EXPECT_TRUE(c.lines[1].empty());
  // Ten characters have eleven stops: one before each of them and one after the last.
  ASSERT_EQ(c.lines[0].size(), 11u);
  // Past 20 mm the stops run on up the last edge's direction, lifted 1.5 mm to its left.
  const CaretStop& last = c.lines[0].back();
  EXPECT_GT(last.position.y, 10);
  // The last edge runs up along x = 10, and its left side is towards smaller x, which puts the
  // lifted stop at 8.5.
  EXPECT_NEAR(last.position.x, 10 - 1.5, 1e-9);
  EXPECT_NEAR(last.direction.y, 1, 1e-12);
  EXPECT_NEAR(last.up.x, -1, 1e-12);
  EXPECT_EQ(last.byteIndex, 10);
}

}  // namespace
}  // namespace mirsel
