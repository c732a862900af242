// LightBurn projects: the number text, names and list grammars, and the reader over hand-written
// projects (data/lbrn2/, each passing xmllint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/polyline.h"
#include "importexport/lbrn2.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// An empty text is reported with the fixture's name before the reader refuses it as no LightBurn
// project.
LbImport readFixture(const std::string& name) {
  std::string text = testsupport::readFile(testsupport::dataPath("lbrn2/" + name));
  EXPECT_FALSE(text.empty()) << name;
  return importLbrn2(text);
}

// Gives the reader's message, or "no error" when the text is accepted. An exception of another
// type is not caught here and fails the test that called it.
std::string errorOf(std::string_view text) {
  try {
    importLbrn2(text);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "no error";
}

void expectNear(Vec2 got, Vec2 want, double tol = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

TEST(Lbrn2Format, NumberTextAndLayerNames) {
  struct {
    double x;
    const char* text;
  } numbers[] = {{0, "0"},      {0.0000004, "0"},       {-0.0000004, "0"}, {0.000001, "0.000001"},
                 {1.5, "1.5"},  {2, "2"},               {-0.25, "-0.25"},  {12.3400001, "12.34"},
                 {-3, "-3"},    {1234567.25, "1234567.25"}, {-0.0000006, "-0.000001"}};
  // Values are rounded to six decimals, then trailing zeros and a bare point are dropped.
  // -0.0000004 rounds to zero and must lose its sign, while -0.0000006 rounds away to -0.000001.
  for (const auto& c : numbers) EXPECT_EQ(lbNumber(c.x), c.text) << c.x;

  struct {
    int32_t index;
    const char* name;
  } names[] = {{0, "C00"}, {7, "C07"}, {29, "C29"}, {30, "T1"}, {31, "T2"}, {129, "T100"}};
  // Indices up to 29 are C with at least two digits. From 30 on the name is T and the index less
  // 29, so 129 gives T100.
  for (const auto& c : names) EXPECT_EQ(lbLayerName(c.index), c.name);
}

TEST(Lbrn2Format, NumbersKindsAndRecognition) {
  struct {
    const char* text;
    double want;
  } floats[] = {{" 2.5\n", 2.5}, {"+3", 3}, {"-1e2", -100}, {"", 7}, {"1x", 7},
                {"nan", 7},      {"inf", 7}, {"1e999", 7},  {"1,5", 7}};
  // The fallback 7 is a value none of the good texts gives, so a refused number cannot be mistaken
  // for a parsed one. Surrounding blanks and a plus sign are accepted, but the rest must be a
  // number as a whole: "1x" does not give 1, and NaN, infinity and overflow fall back too.
  for (const auto& c : floats) EXPECT_EQ(parseFloatOr(c.text, 7), c.want) << c.text;

  struct {
    const char* type;
    bool image;
    LbCutKind kind;
  } kinds[] = {{"Cut", false, LbCutKind::cut},         {"", false, LbCutKind::cut},          {"Bogus", false, LbCutKind::cut},
               {"scan", false, LbCutKind::cut},        {"Scan", false, LbCutKind::scan},     {"Scan", true, LbCutKind::scan},
               {"ScanCut", false, LbCutKind::scanCut}, {"Scan+Cut", true, LbCutKind::scanCut}, {"OffsetFill", false, LbCutKind::offset},
               {"Offset Fill", false, LbCutKind::offset}, {"Offset", false, LbCutKind::offset}, {"Image", false, LbCutKind::image},
               {"Bogus", true, LbCutKind::image},      {"", true, LbCutKind::image},         {"Cut", true, LbCutKind::cut},
               {"Tool", false, LbCutKind::tool}};
  // The type text decides first and is case-sensitive, so "scan" is unknown and becomes a cut. The
  // image flag matters just for an unknown or empty type, which it turns into an image; "Cut" with
  // the flag set stays a cut.
  for (const auto& c : kinds) EXPECT_EQ(lbKindFromType(c.type, c.image), c.kind) << c.type << " " << c.image;
  // The name of each kind must be a spelling that lbKindFromType knows. The flag is false so that
  // the image kind has to be recognised by its name.
  for (LbCutKind k : {LbCutKind::cut, LbCutKind::scan, LbCutKind::scanCut, LbCutKind::offset, LbCutKind::image, LbCutKind::tool})
    EXPECT_EQ(lbKindFromType(lbKindName(k), false), k);

  EXPECT_TRUE(isLightBurnText("<?xml?><LightBurnProject>"));
  EXPECT_FALSE(isLightBurnText(""));
  EXPECT_FALSE(isLightBurnText("<svg/>"));
  // The marker must lie wholly within the first 4096 bytes.
  EXPECT_TRUE(isLightBurnText(std::string(4096 - 17, ' ') + "<LightBurnProject"));
  // The marker is 17 bytes long. Starting at offset 4079 it ends on byte 4095, the last one looked
  // at; one blank more pushes its final letter out.
  EXPECT_FALSE(isLightBurnText(std::string(4096 - 16, ' ') + "<LightBurnProject"));

  LbOptimize d = defaultLbOptimize();
  EXPECT_TRUE(d.byPriority && d.innerToOuter && d.reduceTravel && d.allowReverse);
  EXPECT_FALSE(d.byLayer || d.byGroup || d.chooseCorners || d.optimalEntryPoint || d.removeOverlaps ||
               d.byDirection || d.reduceDirChanges || d.hideBacklash);
  EXPECT_EQ(d.overlapDist, 0.025);
}

TEST(Lbrn2Format, VertexAndPrimitiveLists) {
  // A vertex is V with x and y, followed by keyed coordinates of its two control points: c0 for
  // the curve leaving it and c1 for the curve arriving.
  std::vector<LbVert> v = parseVertList("V1 2c0x3c0y4V5 6c1x7c1y8");
  ASSERT_EQ(v.size(), 2u);
  expectNear(v[0].p, {1, 2});
  EXPECT_TRUE(v[0].hasC0);
  EXPECT_FALSE(v[0].hasC1);
  expectNear(v[0].c0, {3, 4});
  expectNear(v[1].p, {5, 6});
  EXPECT_FALSE(v[1].hasC0);
  EXPECT_TRUE(v[1].hasC1);
  expectNear(v[1].c1, {7, 8});

  struct {
    const char* text;
    size_t count;
  } lists[] = {{"V1c0x2", 0},      {"1 2", 1},        {"  V 1 2 V\n3 4\n", 2}, {"Vx 2V3 4", 1},
               {"V1 2c0x5", 1},    {"V1 2 9 9", 1},   {"", 0},                 {"VVV", 0}};
  // V acts as a separator, so a leading pair without it still counts, and so does a V with blanks
  // or line breaks around its numbers. A vertex lacking either coordinate is dropped without
  // spoiling its neighbours, and further numbers after the pair are ignored.
  for (const auto& c : lists) EXPECT_EQ(parseVertList(c.text).size(), c.count) << c.text;
  // A control point needs both of its coordinates; unknown keys and short fragments are ignored.
  v = parseVertList("V1 2c0x5cq9c1y3ccc1x4");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_FALSE(v[0].hasC0);
  // The y of c1 comes before its x, with empty fragments between them: the order of the two
  // coordinates does not matter.
  EXPECT_TRUE(v[0].hasC1);
  expectNear(v[0].c1, {4, 3});

  std::vector<LbPrim> p = parsePrimList("L0 1 L1 2");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].kind, 'L');
  EXPECT_EQ(p[1].a, 1);
  EXPECT_EQ(p[1].b, 2);
  struct {
    const char* text;
    size_t count;
  } prims[] = {{"L0\n1", 0}, {"L0 1L1 2B2 0", 3}, {"Q3   4xxS5 6", 2}, {"L0", 0}, {"Z0 1", 0}, {"L01", 0},
               {"A0 1C2 3", 2}};
  // The letters need no separator between primitives, and stray characters such as "xx" are passed
  // over. Both indices must be there with blanks between them: "L01" has just one, and a line
  // break in "L0\n1" breaks the pair.
  for (const auto& c : prims) EXPECT_EQ(parsePrimList(c.text).size(), c.count) << c.text;
  // LineClosed is a word of its own in place of a list. It gives a single primitive of a special
  // kind, which buildLbPaths turns into a closed path through all vertices.
  p = parsePrimList("  LineClosed\n");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].kind, kLbLineClosed);
  // Indices are 32-bit. The largest value is read, but one more throws instead of being skipped
  // like other malformed primitives.
  EXPECT_EQ(parsePrimList("L0 2147483647").at(0).b, 2147483647);
  EXPECT_THROW(parsePrimList("L0 2147483648"), ValueError);

  // A tab is exactly two numbers joined by one comma. "x,1", "1,2,3", "5," and ",6" are each
  // dropped, which leaves three of the seven tokens.
  std::vector<Vec2> tabs = parseLbTabs("1,2\t3.5,-4 x,1 1,2,3 5, ,6 7,8\n");
  ASSERT_EQ(tabs.size(), 3u);
  expectNear(tabs[1], {3.5, -4});
  expectNear(tabs[2], {7, 8});

  struct {
    const char* text;
    Affine2 m;
  } forms[] = {{"2 0 0 3 4 5", {2, 0, 0, 3, 4, 5}},
               {"2 0 0 3 4", {1, 0, 0, 1, 0, 0}},
               {"2 0 0 3 4 5 6", {2, 0, 0, 3, 4, 5}},
               {"x 1 1 y z 5", {1, 1, 1, 1, 0, 5}},
               {"", {1, 0, 0, 1, 0, 0}}};
  // With fewer than six tokens the whole text is ignored and the identity is used; from six on,
  // the first six count. A token that is no number takes the identity's value at its own place: "x
  // 1 1 y z 5" gives a = 1, d = 1 and e = 0 and keeps the other three.
  for (const auto& c : forms) {
    Affine2 m = parseLbXForm(c.text);
    EXPECT_TRUE(m.a == c.m.a && m.b == c.m.b && m.c == c.m.c && m.d == c.m.d && m.e == c.m.e && m.f == c.m.f)
        << c.text;
  }
}

TEST(Lbrn2Format, PathsFromVerticesAndPrimitives) {
  // The corners are numbered 0 to 3, and the primitives in the table refer to them by these
  // numbers.
  std::vector<LbVert> square = parseVertList("V0 0V10 0V10 10V0 10");
  struct {
    const char* prims;
    std::vector<std::pair<size_t, bool>> paths;  // vertex count and closed, per path
  } cases[] = {
      {"", {{4, false}}},
      {"L0 1L1 2L2 0", {{3, true}}},
      {"L0 1L2 3", {{2, false}, {2, false}}},
      {"L0 1L1 0", {{2, true}}},  // back to its start: closed, the repeated end dropped
      {"LineClosed", {{4, true}}},
      {"L0 9L0 1", {{2, false}}},
      {"L9 0", {}},
      {"L0 1L1 2L2 3L3 0", {{4, true}}},
      {"L0 1L1 2L3 0", {{3, false}, {2, false}}},
  };
  for (const auto& c : cases) {
    // A primitive goes on with the current path when it starts at the vertex where the last one
    // ended; otherwise a new path begins. So "L0 1L1 2L3 0" gives a path of three vertices and one
    // of two, not joined although both touch vertex 0. An index past the end drops its primitive,
    // and an empty list joins the vertices in order without closing.
    std::vector<Path> got = buildLbPaths(square, parsePrimList(c.prims));
    ASSERT_EQ(got.size(), c.paths.size()) << c.prims;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].verts.size(), c.paths[i].first) << c.prims << " path " << i;
      EXPECT_EQ(got[i].closed, c.paths[i].second) << c.prims << " path " << i;
    }
  }
  // A single vertex has nothing to join and gives no path at all.
  EXPECT_TRUE(buildLbPaths(parseVertList("V1 1"), {}).empty());

  // A cubic from a to b takes a's c0 and b's c1; without both it is a line.
  std::vector<LbVert> curved = parseVertList("V0 0c0x1c0y2V10 0c1x9c1y2");
  std::vector<Path> b = buildLbPaths(curved, parsePrimList("B0 1"));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].verts.size(), 2u);
  EXPECT_EQ(b[0].verts[0].kind, SegmentKind::bezier);
  expectNear(b[0].verts[0].c1, {1, 2});
  expectNear(b[0].verts[0].c2, {9, 2});
  // In the other direction the curve would need c0 of vertex 1 and c1 of vertex 0, and neither is
  // set.
  b = buildLbPaths(curved, parsePrimList("B1 0"));
  EXPECT_EQ(b.at(0).verts.at(0).kind, SegmentKind::line);
  // A primitive from a vertex to itself keeps both its ends and stays open, unlike the two lines
  // in the table above that return to their start.
  b = buildLbPaths(parseVertList("V0 0c0x1c0y2V10 0c1x9c1y2"), parsePrimList("B0 0"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].verts.size(), 2u);
  EXPECT_FALSE(b[0].closed);
  // Q follows the same rule as B: a cubic when both control points are there, else a line.
  b = buildLbPaths(curved, parsePrimList("Q0 1"));
  EXPECT_EQ(b.at(0).verts.at(0).kind, SegmentKind::bezier);
  b = buildLbPaths(curved, parsePrimList("Q1 0"));
  EXPECT_EQ(b.at(0).verts.at(0).kind, SegmentKind::line);
}

TEST(Lbrn2Format, PolygonsAndStars) {
  // Equal radii: a horizontal top side, the first vertex its right end, running clockwise.
  Path hex = lbPolygonPath(10, 10, 6);
  ASSERT_EQ(hex.verts.size(), 6u);
  EXPECT_TRUE(hex.closed);
  // The first vertex is at 60 degrees, (5, 8.66), the next at (10, 0) and the last at (-5, 8.66),
  // so the closing edge is the horizontal side.
  expectNear(hex.verts[0].p, {10 * std::cos(std::numbers::pi / 3), 10 * std::sin(std::numbers::pi / 3)});
  expectNear(hex.verts[5].p, {-hex.verts[0].p.x, hex.verts[0].p.y});
  expectNear(hex.verts[1].p, {10, 0});
  // Fewer than three sides, negative counts included, are raised to a triangle.
  EXPECT_EQ(lbPolygonPath(4, 4, 2).verts.size(), 3u);
  EXPECT_EQ(lbPolygonPath(4, 4, -5).verts.size(), 3u);

  // The factors scale the radius in turn, so 1 and 0.4 alternate between 10 and 4. The vertex
  // count is points times factors: 5 times 2 here, 3 times 4 below.
  Path star = lbStarPath(10, 10, 5, {1, 0.4});
  ASSERT_EQ(star.verts.size(), 10u);
  for (size_t i = 0; i < star.verts.size(); ++i) {
    Vec2 p = star.verts[i].p;
    EXPECT_NEAR(std::hypot(p.x, p.y), i % 2 == 0 ? 10 : 4, 1e-9) << i;
  }
  expectNear(star.verts[0].p, {0, -10});
  EXPECT_GT(star.verts[1].p.x, 0);  // counter-clockwise from straight below
  EXPECT_EQ(lbStarPath(10, 10, 3, {1, 0.4, 0.7, 0.4}).verts.size(), 12u);
}

// The reader accepts unclosed elements, so a slip in a fixture could go unnoticed in the other
// tests. xmllint is strict and reports it here.
TEST(Lbrn2Reader, FixturesAreWellFormedXml) {
  for (const char* name : {"settings.lbrn2", "shapes.lbrn2", "bom.lbrn2"}) {
    std::string out;
    EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", testsupport::dataPath(std::string("lbrn2/") + name)}, out), 0)
        << name << ": " << out;
  }
}

TEST(Lbrn2Reader, CutSettingsAndPrefs) {
  LbImport im = readFixture("settings.lbrn2");
  ASSERT_EQ(im.cutSettings.size(), 10u);
  const LbCutSetting& a = im.cutSettings[0];
  EXPECT_EQ(a.index, 3);
  // A bare ampersand is not well-formed XML, so this also checks that escapes in attribute values
  // are decoded.
  EXPECT_EQ(a.name, "Outline & holes");
  EXPECT_EQ(a.kind, LbCutKind::cut);
  EXPECT_EQ(a.speed, 600);
  EXPECT_EQ(a.maxPower, 80);
  EXPECT_EQ(a.minPower, 20.5);
  EXPECT_EQ(a.numPasses, 3);
  EXPECT_EQ(a.priority, 2);
  EXPECT_TRUE(a.tabsEnabled);
  EXPECT_EQ(a.tabSize, 0.8);
  EXPECT_EQ(a.tabCount, 1);
  EXPECT_EQ(a.tabCountMax, 1);
  EXPECT_TRUE(a.perforate);
  EXPECT_EQ(a.perfLen, 2);
  EXPECT_EQ(a.perfSkip, 1);
  EXPECT_FALSE(a.doOutput);
  EXPECT_TRUE(a.bidir);
  EXPECT_EQ(a.tabSpacing, 50);
  ASSERT_EQ(a.subLayers.size(), 2u);
  // Sub-layers carry the index and name of the layer holding them, at the second level too, but
  // not its settings: passes are 1 against the parent's 3, and bidir differs.
  const LbCutSetting& s1 = a.subLayers[0];
  EXPECT_EQ(s1.kind, LbCutKind::scan);
  EXPECT_EQ(s1.index, 3);
  EXPECT_EQ(s1.name, "Outline & holes");
  EXPECT_EQ(s1.speed, 6000);
  EXPECT_EQ(s1.interval, 0.1);
  EXPECT_FALSE(s1.bidir);
  EXPECT_EQ(s1.numPasses, 1);
  ASSERT_EQ(s1.subLayers.size(), 1u);
  EXPECT_EQ(s1.subLayers[0].kind, LbCutKind::image);
  EXPECT_EQ(s1.subLayers[0].index, 3);
  EXPECT_EQ(a.subLayers[1].kind, LbCutKind::cut);  // an unknown type in a sub-layer is always a cut
  EXPECT_EQ(a.subLayers[1].numPasses, 1);

  struct {
    int32_t index;
    const char* name;
    LbCutKind kind;
    int32_t passes;
  } rest[] = {{4, "C04", LbCutKind::scan, 1},     {6, "C06", LbCutKind::image, 1},   {7, "C07", LbCutKind::cut, 1},
              {8, "C08", LbCutKind::scanCut, 1},  {9, "C09", LbCutKind::scanCut, 1}, {10, "C10", LbCutKind::offset, 1},
              {11, "C11", LbCutKind::offset, 1},  {12, "C12", LbCutKind::tool, 1},   {13, "C13", LbCutKind::cut, 1}};
  for (size_t i = 0; i < std::size(rest); ++i) {
    // Offset by one because the first setting was checked above. Positions in the list are not
    // layer indices: position 3 holds index 7, and position 4 holds index 8.
    const LbCutSetting& s = im.cutSettings[i + 1];
    EXPECT_EQ(s.index, rest[i].index);
    EXPECT_EQ(s.name, rest[i].name);
    EXPECT_EQ(s.kind, rest[i].kind) << s.index;
    EXPECT_EQ(s.numPasses, rest[i].passes) << s.index;
  }
  EXPECT_EQ(im.cutSettings[3].speed, 0);     // "nan" is no number
  EXPECT_EQ(im.cutSettings[3].priority, 0);  // 1e30 does not fit 32 bits
  EXPECT_TRUE(im.cutSettings[4].crossHatch);
  EXPECT_EQ(im.cutSettings[4].angle, 45);
  EXPECT_EQ(im.cutSettings[4].scanOpt, "mergeAll");

  // The shapes stand before the settings and still bear their names.
  ASSERT_EQ(im.shapes.size(), 3u);
  EXPECT_EQ(im.shapes[0].name, "Outline & holes");
  EXPECT_EQ(im.shapes[0].cutIndex, 3);
  // None of the settings has index 5 or 31, so these two shapes bear the names lbLayerName gives:
  // C05, and T2 from 31 - 29.
  EXPECT_EQ(im.shapes[1].name, "C05");
  EXPECT_EQ(im.shapes[2].name, "T2");

  EXPECT_TRUE(im.hasUIPrefs);
  EXPECT_TRUE(im.optimize.byLayer);
  EXPECT_FALSE(im.optimize.byPriority);
  EXPECT_TRUE(im.optimize.reduceTravel);
  EXPECT_FALSE(im.optimize.allowReverse);
  EXPECT_EQ(im.optimize.overlapDist, 0.05);
  EXPECT_TRUE(im.optimize.hideBacklash);
  EXPECT_EQ(im.skipped, 0);
}

TEST(Lbrn2Reader, EveryShapeType) {
  LbImport im = readFixture("shapes.lbrn2");
  EXPECT_FALSE(im.hasUIPrefs);
  // Without preferences in the file the overlap distance is 0, not the 0.025 of defaultLbOptimize;
  // hasUIPrefs tells the two situations apart.
  EXPECT_EQ(im.optimize.overlapDist, 0);
  // Skipped: the Text without outlines, the Bitmap and the group's unknown shape.
  EXPECT_EQ(im.skipped, 3);
  ASSERT_EQ(im.shapes.size(), 13u);

  // Rect 10 x 4 with Cr 8: fully rounded ends, centred at its transform's offset.
  const LbShape& rect = im.shapes[0];
  EXPECT_EQ(rect.name, "Cuts");
  ASSERT_EQ(rect.paths.size(), 1u);
  // The box is centred on (100, 200). Its vertices alone give the true bounds, because the radius
  // is cut to 2, half the height, and the rounded ends meet at (95, 200) and (105, 200).
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const PathVertex& v : rect.paths[0].verts) {
    minX = std::min(minX, v.p.x), maxX = std::max(maxX, v.p.x);
    minY = std::min(minY, v.p.y), maxY = std::max(maxY, v.p.y);
  }
  EXPECT_NEAR(minX, 95, 1e-9);
  EXPECT_NEAR(maxX, 105, 1e-9);
  EXPECT_NEAR(minY, 198, 1e-9);
  EXPECT_NEAR(maxY, 202, 1e-9);

  // Ellipse with only Rx 5 (a seven-number transform uses its first six): a circle of radius 5.
  for (const PathVertex& v : im.shapes[1].paths.at(0).verts) EXPECT_NEAR(std::hypot(v.p.x, v.p.y), 5, 1e-9);
  // A five-number transform is the identity: the circle keeps radii 2 and 3.
  for (const PathVertex& v : im.shapes[2].paths.at(0).verts)
    EXPECT_NEAR(v.p.x * v.p.x / 4 + v.p.y * v.p.y / 9, 1, 1e-9);
  EXPECT_EQ(im.shapes[3].paths.at(0).verts.size(), 10u);  // Star: N 5, two radii
  expectNear(im.shapes[3].paths[0].verts[0].p, {0, -10});
  EXPECT_EQ(im.shapes[4].paths.at(0).verts.size(), 3u);   // Polygon N 2 is a triangle
  EXPECT_EQ(im.shapes[5].paths.at(0).verts.size(), 12u);  // DualStar: N 3, four factors
  // Vertex 2 takes the third of the four factors, which gives it a radius of its own between the
  // inner vertices.
  EXPECT_NEAR(std::hypot(im.shapes[5].paths[0].verts[2].p.x, im.shapes[5].paths[0].verts[2].p.y), 7, 1e-9);

  // Line: a transform token that is no number takes the identity's value there.
  const LbShape& line = im.shapes[6];
  ASSERT_EQ(line.paths.at(0).verts.size(), 2u);
  expectNear(line.paths[0].verts[0].p, {11, 2});
  expectNear(line.paths[0].verts[1].p, {13, 4});
  ASSERT_EQ(line.tabs.size(), 2u);
  expectNear(line.tabs[0], {12, 3});
  // This tab lies past the line's end at (13, 4) and is kept all the same: the reader does not
  // check tabs against the outline.
  expectNear(line.tabs[1], {17, 8});

  // The triangle, then its vertices reused by name with a list of primitives of its own; a name
  // with no list read before it gives nothing.
  EXPECT_EQ(im.shapes[7].paths.at(0).verts.size(), 3u);
  EXPECT_TRUE(im.shapes[7].paths[0].closed);
  EXPECT_EQ(im.shapes[8].paths.at(0).verts.size(), 2u);
  EXPECT_FALSE(im.shapes[8].paths[0].closed);
  EXPECT_EQ(im.shapes[9].paths.at(0).verts.at(0).kind, SegmentKind::bezier);

  const LbShape& text = im.shapes[10];
  EXPECT_EQ(text.name, "AB");
  // Text is marked as grouped but holds its outlines directly as paths, while a real group, as
  // below, has no paths and keeps its shapes as children.
  EXPECT_TRUE(text.grouped);
  EXPECT_EQ(text.paths.size(), 2u);

  // Nested groups: the rect's own transform first, then the inner group's, then the outer's.
  const LbShape& outer = im.shapes[11];
  EXPECT_TRUE(outer.grouped);
  EXPECT_TRUE(outer.paths.empty());
  ASSERT_EQ(outer.children.size(), 1u);
  ASSERT_EQ(outer.children[0].children.size(), 1u);
  const LbShape& inner = outer.children[0].children[0];
  EXPECT_EQ(inner.cutIndex, 1);
  EXPECT_EQ(inner.name, "C01");
  double cx = 0, cy = 0;
  // The mean of the corners is the rectangle's centre. Dividing by 4 relies on a rectangle without
  // rounded corners, which has exactly four vertices. Applying the transforms in another order
  // would move this centre.
  for (const PathVertex& v : inner.paths.at(0).verts) cx += v.p.x / 4, cy += v.p.y / 4;
  expectNear({cx, cy}, {1000, 10}, 1e-9);

  // A shape inside a Children element of the root, with a CutIndex past 32 bits.
  EXPECT_EQ(im.shapes[12].cutIndex, 0);
  EXPECT_EQ(im.shapes[12].name, "Cuts");
}

TEST(Lbrn2Reader, ByteOrderMarkAndRefusals) {
  LbImport im = readFixture("bom.lbrn2");
  ASSERT_EQ(im.shapes.size(), 1u);
  EXPECT_EQ(im.shapes[0].name, "C02");

  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not a LightBurn project"},
      {"plain text", "not a LightBurn project"},
      {"<svg/>", "not a LightBurn project"},
      {"<lightburnproject/>", "not a LightBurn project"},
      {"<LightBurnProject/>", "no error"},
      {"<LightBurnProject><Shape Type=\"Path\"><VertList>V0 0V1 1</VertList><PrimList>L0 99999999999</PrimList>"
       "</Shape></LightBurnProject>",
       "Parsed integer outside of valid range"},
      // Unclosed elements still give what the parser read.
      {"<LightBurnProject><Shape Type=\"Line\" X2=\"1\">", "no error"},
  };
  // Element names are case-sensitive, and an empty project is valid. An oversized primitive index
  // is the one malformed value here that refuses the whole file with the number parser's own
  // message.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

// Coordinates that overflow under a transform are dropped and counted, never handed to the design;
// a large ellipse keeps within 0.01 mm of the exact curve.
TEST(Lbrn2Reader, NonFiniteDroppedAndLargeEllipsesKept) {
  LbImport im = importLbrn2(
      "<LightBurnProject><Shape Type=\"Rect\" W=\"10\" H=\"10\" XForm=\"1e308 0 0 1e308 1e308 0\"/>"
      "<Shape Type=\"Group\" XForm=\"10 0 0 10 0 0\"><Children><Shape Type=\"Line\" X1=\"1e308\" X2=\"1\"/>"
      "</Children></Shape><Shape Type=\"Line\" X2=\"5\"/>"
      "<Shape Type=\"Ellipse\" Rx=\"400\" Ry=\"150\" XForm=\"1 0 0 1 5 6\"/></LightBurnProject>");
  // The rectangle's corners at 5 times 1e308 exceed the range of a double. The grouped line is
  // finite by itself and overflows when the group multiplies by 10, so the check has to come after
  // the group's transform. The group left empty by this is not among the two remaining shapes.
  EXPECT_EQ(im.nonFinite, 2);
  ASSERT_EQ(im.shapes.size(), 2u);
  for (const LbShape& s : im.shapes)
    for (const Path& p : s.paths)
      for (const PathVertex& v : p.verts) EXPECT_TRUE(std::isfinite(v.p.x) && std::isfinite(v.p.y));
  const Path& e = im.shapes[1].paths.at(0);
  double worst = 0;
  // The ellipse is flattened much finer than the 0.01 under test, so the error measured comes from
  // the path itself. The limit below adds this 0.0005 to the 0.01.
  for (Vec2 q : flattenPath(e, 0.0005)) {
    // Moves the point back to the centre and scales both axes to 1, where the exact ellipse has x²
    // + y² = 1.
    const double x = (q.x - 5) / 400, y = (q.y - 6) / 150;
    // The distance to the ellipse, to first order: the level set's error over its gradient.
    const double g = std::hypot(2 * x / 400, 2 * y / 150);
    // At the end of the long axis, a point 0.01 too far out has x = 1.000025. The level set is
    // then off by 0.00005 and the gradient is 2 / 400 = 0.005, which gives back the distance 0.01.
    worst = std::max(worst, std::fabs(x * x + y * y - 1) / g);
  }
  EXPECT_LE(worst, 0.0105);
}

}  // namespace
}  // namespace mirsel
