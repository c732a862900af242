// SVG path data and basic shapes: the structure the Paths take, and their geometry against
// python3-svgelements reading the same text (data/svgpath_oracle.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/svgpath.h"
#include "importexport/svgvalues.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

std::vector<Path> shapeOf(const std::string& xml) {
  XmlDocument doc = parseXml(xml);
  const XmlNode& el = doc.nodes[static_cast<size_t>(doc.root)];
  return shapePaths(el, localTagName(el.name));
}

std::string kinds(const Path& p) {
  std::string s;
  for (const PathVertex& v : p.verts) s += v.kind == SegmentKind::line ? 'L' : v.kind == SegmentKind::arc ? 'A' : 'C';
  return s;
}

TEST(SvgPath, AgreesWithSvgelements) {
  struct Case {
    const char* kind;  // "d" or "shape"
    const char* text;
  } cases[] = {
      {"d", "M10 10 20 20 30 10Z"},
      {"d", "m10 10 10 0 0 10z l5 0"},
      {"d", "M0 0 H10 V10 h-5 v-5 L2 8 l1 1"},
      {"d", "M0 0 C5 10 15 10 20 0 S35 -10 40 0 s5 10 10 0"},
      {"d", "M0 0 c5 10 15 10 20 0 s15 -10 20 0 S45 10 50 0"},
      {"d", "M0 0 Q10 10 20 0 T40 0 t20 0"},
      {"d", "M0 0 q10 10 20 0 t20 0 Q50 -5 60 0"},
      {"d", "M0 0 T10 0"},
      {"d", "M0 0 L5 5 S20 5 30 0"},
      {"d", "M0 0 A10 10 0 0 1 20 0"},
      {"d", "M0 0 A10 10 0 0 0 20 0"},
      {"d", "M0 0 A10 10 0 1 1 20 0.0001"},
      {"d", "M0 0 A10 10 0 1 1 10 0"},
      {"d", "M0 0 A10 10 0 1 0 20 0 A10 10 0 0 0 0 0 Z"},
      {"d", "M0 0 A3 1.5 30 0 1 5 0"},
      {"d", "M0 0 A3 2 -45 1 0 4 1"},
      {"d", "M0 0 a2 3.5 10 1 1 3 3"},
      // Radii too small for the chord grow just enough to reach it.
      {"d", "M0 0 A1 1 0 0 1 20 0"},
      {"d", "M0 0 A1 0.5 0 0 1 3 0"},
      {"d", "M0 0 A0 5 0 0 1 20 0"},
      {"d", "M0 0 a5,5 0 1110,10"},
      {"d", "M1,2,3,4,5,6"},
      {"d", "M-1.5.5-2e1,3L.5.5"},
      {"d", "M0 0 L10 0 X20 20"},
      {"d", "M0 0 L10 0 M20 20 L30 30 z"},
      {"shape", "<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\"/>"},
      {"shape", "<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\" rx=\"5\"/>"},
      {"shape", "<rect width=\"30\" height=\"20\" ry=\"4\"/>"},
      {"shape", "<rect width=\"30\" height=\"20\" rx=\"2\" ry=\"1\"/>"},
      {"shape", "<rect width=\"4\" height=\"40\" rx=\"3\"/>"},
      {"shape", "<rect width=\"10mm\" height=\"5mm\"/>"},
      {"shape", "<circle cx=\"5\" cy=\"6\" r=\"10\"/>"},
      {"shape", "<ellipse cx=\"5\" cy=\"6\" rx=\"3\" ry=\"2\"/>"},
      {"shape", "<ellipse cx=\"5\" cy=\"6\" rx=\"7\" ry=\"7\"/>"},
      {"shape", "<line x1=\"1\" y1=\"2\" x2=\"30\" y2=\"-4\"/>"},
      {"shape", "<polyline points=\"0,0 10,0 10,10 20 5\"/>"},
      {"shape", "<polygon points=\"0,0 10,0 10,10\"/>"},
  };
  std::string question;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    question += "case c" + std::to_string(i) + "\n" + c.kind + " " + c.text + "\n";
    std::vector<Path> paths = std::string(c.kind) == "d" ? parsePathData(c.text) : shapeOf(c.text);
    for (const Path& p : paths) {
      question += std::string("poly ") + (p.closed ? "1" : "0");
      for (Vec2 v : flattenPath(p, 0.001)) question += " " + formatFloat(v.x) + " " + formatFloat(v.y);
      question += "\n";
    }
  }
  auto answers = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/svgpath_oracle.py", "paths",
                                        question, "svgpath");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.text);
    std::string name = "c" + std::to_string(i);
    std::vector<Path> paths = std::string(c.kind) == "d" ? parsePathData(c.text) : shapeOf(c.text);
    ASSERT_TRUE(answers.count(name + ".ours"));
    EXPECT_EQ(static_cast<double>(paths.size()), answers[name + ".subpaths"]);
    // Every point of ours lies on their curve.
    EXPECT_LE(answers[name + ".ours"], 0.001 + 1e-6);
    // And their curve is all there: flattening and a quarter-turn Bézier for an elliptical arc
    // each stay within a thousandth.
    EXPECT_LE(answers[name + ".theirs"], 0.002 + 1e-6);
  }
}

TEST(SvgPath, SubpathsAndClosing) {
  struct Case {
    const char* d;
    std::vector<std::string> paths;  // segment kinds of each Path, "+" for a closed one
  } cases[] = {
      {"M10 10 20 20 30 10Z", {"LLL+"}},
      // The repeated start point is removed by closing.
      {"M10 10 L20 20 L10 10 Z", {"LL+"}},
      {"m10 10 10 0 0 10z l5 0", {"LLL+", "LL"}},
      {"M0 0 L10 0 X20 20", {"LL"}},
      {"10 10 L20 20", {}},
      {"L10 10", {"LL"}},
      {"M5 5", {}},
      {"M5 5 M6 6 L7 7", {"LL"}},
      {"M0 0 Z", {}},
      {"M0 0 L1 1 Z Z L2 2", {"LL+", "LL"}},
      {"M0 0 L1 0 L1 1 L0.0000005 0 Z", {"LLL+"}},
      {"M0 0 L5 0 L5", {"LL"}},
      {"M0 0 Q10 10 20 0 T40 0", {"CCL"}},
      {"M0 0 A10 10 0 0 1 20 0", {"AL"}},
      // The end point lies a hair past the diameter: the radius grows to reach it, a half turn.
      {"M0 0 A10 10 0 1 1 20 0.0001", {"AL"}},
      {"M0 0 A10 10 0 1 1 10 0", {"AAL"}},
      {"M0 0 A10 5 30 0 1 20 0", {"CCL"}},
      {"M0 0 A0 5 0 0 1 20 0", {"LL"}},
      {"M0 0 A10 10 0 0 1 0 0 L1 1", {"LL"}},
      {"M0 0 A10 10 0 0 1 0 0", {}},
      {"M0 0 a5,5 0 1110,10", {"AL"}},
      {"M0 0 a5,5 0 1 1 5,5", {"AAL"}},
      {"M0 0 A5 5 0 2 1 10 0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    std::vector<std::string> got;
    for (const Path& p : parsePathData(c.d)) got.push_back(kinds(p) + (p.closed ? "+" : ""));
    EXPECT_EQ(got, c.paths);
  }
  // After "z" the current point is the subpath's start.
  std::vector<Path> p = parsePathData("m10 10 10 0 0 10z l5 0");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].verts[0].p, (Vec2{10, 10}));
  EXPECT_EQ(p[1].verts[1].p, (Vec2{15, 10}));
  // A last point within 1e-6 of the start is snapped onto it and removed by closing.
  p = parsePathData("M0 0 L1 0 L1 1 L0.0000005 0 Z");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].verts.size(), 3u);
}

TEST(SvgPath, ArcsAndReflectedControlPoints) {
  // A half circle is one arc of bulge magnitude 1 (the sweep flag picks its side).
  std::vector<Path> p = parsePathData("M0 0 A10 10 0 0 1 20 0");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(std::fabs(p[0].verts[0].bulge), 1.0, 1e-12);
  EXPECT_EQ(p[0].verts[1].p, (Vec2{20, 0}));
  double b1 = parsePathData("M0 0 A10 10 0 0 1 20 0")[0].verts[0].bulge;
  double b0 = parsePathData("M0 0 A10 10 0 0 0 20 0")[0].verts[0].bulge;
  EXPECT_LT(b1 * b0, 0);
  // More than half a turn: two equal pieces, the last ending exactly at the end point.
  p = parsePathData("M0 0 A10 10 0 1 1 10 0.0001");
  ASSERT_EQ(p[0].verts.size(), 3u);
  EXPECT_NEAR(p[0].verts[0].bulge, p[0].verts[1].bulge, 1e-15);
  EXPECT_GT(std::fabs(p[0].verts[0].bulge), std::tan(M_PI / 8));
  EXPECT_EQ(p[0].verts[2].p, (Vec2{10, 0.0001}));
  // Radii too small for the chord are scaled up to just reach it: a half circle of radius 10.
  p = parsePathData("M0 0 A1 1 0 0 1 20 0");
  EXPECT_NEAR(std::fabs(p[0].verts[0].bulge), 1.0, 1e-9);
  // Elliptical arcs: Bézier pieces of at most 90 degrees, the last ending on the end point.
  struct Ell {
    const char* d;
    size_t pieces;
  } ells[] = {{"M0 0 A10 5 30 0 1 20 0", 2}, {"M0 0 A10 5 0 1 1 10 0", 4}, {"M0 0 A4 2 0 0 1 4 2", 1},
              {"M0 0 A4 2 0 1 1 4 2", 3}};
  for (const Ell& e : ells) {
    p = parsePathData(e.d);
    ASSERT_EQ(p.size(), 1u) << e.d;
    EXPECT_EQ(p[0].verts.size(), e.pieces + 1) << e.d;
    for (size_t i = 0; i + 1 < p[0].verts.size(); ++i) EXPECT_EQ(p[0].verts[i].kind, SegmentKind::bezier) << e.d;
    Vec2 end = p[0].verts.back().p;
    std::vector<double> nums = parseNumberList(std::string(e.d).substr(std::string(e.d).find('A') + 1));
    EXPECT_EQ(end, (Vec2{nums[5], nums[6]})) << e.d;
  }
  // T after Q reflects the control point; T alone uses the current point (a straight curve).
  p = parsePathData("M0 0 Q10 10 20 0 T40 0");
  ASSERT_EQ(p[0].verts.size(), 3u);
  // The second quadratic's control point is (30, -10): c1 two thirds of the way toward it.
  EXPECT_NEAR(p[0].verts[1].c1.x, 20 + 2.0 / 3 * 10, 1e-12);
  EXPECT_NEAR(p[0].verts[1].c1.y, -20.0 / 3, 1e-12);
  p = parsePathData("M0 0 T10 0");
  EXPECT_NEAR(p[0].verts[0].c1.y, 0, 1e-12);
  EXPECT_NEAR(p[0].verts[0].c2.y, 0, 1e-12);
  // S after C reflects the second control point about the current point.
  p = parsePathData("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
  EXPECT_EQ(p[0].verts[1].c1, (Vec2{10, -10}));
  p = parsePathData("M0 0 L10 0 S20 -10 20 0");
  EXPECT_EQ(p[0].verts[1].c1, (Vec2{10, 0}));
}

TEST(SvgPath, Shapes) {
  struct Case {
    const char* xml;
    std::vector<std::string> paths;
  } cases[] = {
      {"<rect width=\"30\" height=\"20\"/>", {"LLLL+"}},
      {"<rect width=\"30\" height=\"20\" rx=\"5\"/>", {"LALALALA+"}},
      {"<rect width=\"30\" height=\"20\" ry=\"5\"/>", {"LALALALA+"}},
      {"<rect width=\"30\" height=\"20\" rx=\"5\" ry=\"2\"/>", {"LCLCLCLC+"}},
      {"<rect width=\"30\" height=\"20\" rx=\"0\" ry=\"5\"/>", {"LLLL+"}},
      {"<rect width=\"0\" height=\"20\"/>", {}},
      {"<rect width=\"30\" height=\"-1\"/>", {}},
      {"<circle r=\"0\"/>", {}},
      {"<circle r=\"2\"/>", {"AAAA+"}},
      {"<ellipse rx=\"2\" ry=\"2\"/>", {"AAAA+"}},
      {"<ellipse rx=\"2\" ry=\"1\"/>", {"CCCC+"}},
      {"<ellipse rx=\"2\"/>", {}},
      {"<line x1=\"1\" y1=\"1\" x2=\"1\" y2=\"1\"/>", {"LL"}},
      {"<polyline points=\"0,0 10,0 10\"/>", {"LL"}},
      {"<polyline points=\"0,0\"/>", {}},
      {"<polygon points=\"0,0 10,0 10,10\"/>", {"LLL+"}},
      {"<text x=\"1\"/>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    std::vector<std::string> got;
    for (const Path& p : shapeOf(c.xml)) got.push_back(kinds(p) + (p.closed ? "+" : ""));
    EXPECT_EQ(got, c.paths);
  }
  // A corner radius past half the width is cut to it: the top edge shrinks to nothing, and the
  // corners are elliptical since ry keeps the 8 that rx gave it.
  std::vector<Path> p = shapeOf("<rect width=\"10\" height=\"20\" rx=\"8\"/>");
  EXPECT_EQ(kinds(p[0]), "LCLCLCLC");
  Bounds b = pathBounds(p[0]);
  EXPECT_NEAR(b.maxX - b.minX, 10, 1e-12);
  EXPECT_NEAR(p[0].verts[0].p.x, 5, 1e-12);
  EXPECT_NEAR(p[0].verts[1].p.x, 5, 1e-12);
}

}  // namespace
}  // namespace mirsel
