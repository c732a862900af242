// The SVG writer: its number and path-data text, the whole file against a fixture written by hand
// from the format (data/writer_expected.svg), and what other readers make of the file: xmllint,
// Python's xml.etree, our own import, and rsvg-convert's picture (data/ink_oracle.py).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/svgimport.h"
#include "importexport/svgwriter.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The drawing of the fixture: 40 by 30.5 mm.
std::vector<Path> fixtureDrawing() {
  std::vector<Path> paths;
  Path open = newPath(false);
  moveTo(open, 0, 0);
  lineTo(open, 10, 0);
  lineTo(open, 10, 5);
  paths.push_back(open);
  Path slot = newPath(true);
  moveTo(slot, 5, 5);
  lineTo(slot, 15, 5);
  arcTo(slot, 15, 15, 1);
  lineTo(slot, 5, 15);
  paths.push_back(slot);
  Path drop = newPath(true);
  moveTo(drop, 20, 10);
  cubicTo(drop, 21, 6, 29, 6, 30, 10);
  drop.verts.back().kind = SegmentKind::arc;  // the closing segment: a half circle back to the start
  drop.verts.back().bulge = -1;
  paths.push_back(drop);
  Path single = newPath(false);
  moveTo(single, 3, 3);
  paths.push_back(single);
  Path tri = newPath(true);
  moveTo(tri, 1.23456, 2);
  lineTo(tri, 38.76543, 29);
  lineTo(tri, 1.23456, 29);
  tri.verts.back().kind = SegmentKind::arc;  // an arc of no bulge closes as a line, written out
  paths.push_back(tri);
  return paths;
}

TEST(SvgWriter, Numbers) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {2, "2"}, {2.5, "2.5"}, {1.23456, "1.2346"}, {-0.00004, "0"}, {0.00004999, "0"}, {-0.0, "0"},
      {12345678.9, "12345678.9"}, {-3.00001, "-3"}, {0.00005, "0.0001"}, {-0.00006, "-0.0001"},
      {1e20, "100000000000000000000"}, {0.1 + 0.2, "0.3"}, {-7.25, "-7.25"},
      // The exact value of the double nearest 2.00005 lies below it.
      {2.00005, "2"}, {2.00015, "2.0002"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatSvgNumber(c.x), c.text) << formatFloat(c.x);
  EXPECT_EQ(formatSvgPoint(1, 2, 10), "1 8");
}

TEST(SvgWriter, PathData) {
  auto path = [](std::vector<Vec2> pts, bool closed) { return pathFromPoints(pts, closed); };
  Path half = newPath(false);
  moveTo(half, 0, 0);
  arcTo(half, 20, 0, 1);
  Path halfCw = half;
  halfCw.verts[0].bulge = -1;
  Path large = half;
  large.verts[0].bulge = 2;
  Path closedArc = path({{0, 0}, {10, 0}}, true);
  closedArc.verts[1].kind = SegmentKind::arc;
  closedArc.verts[1].bulge = 1;
  Path closedBezier = path({{0, 0}, {10, 0}}, true);
  closedBezier.verts[1].kind = SegmentKind::bezier;
  closedBezier.verts[1].c1 = {10, 5};
  closedBezier.verts[1].c2 = {0, 5};
  Path tinyBulge = half;
  tinyBulge.verts[0].bulge = 1e-13;
  struct Case {
    Path p;
    double height;
    const char* d;
  } cases[] = {
      {path({{0, 0}, {10, 0}, {10, 5}}, false), 20, "M 0 20 L 10 20 L 10 15"},
      {path({{0, 0}, {10, 0}, {10, 5}}, true), 20, "M 0 20 L 10 20 L 10 15 Z"},
      {half, 0, "M 0 0 A 10 10 0 0 0 20 0"},
      {halfCw, 0, "M 0 0 A 10 10 0 0 1 20 0"},
      {large, 0, "M 0 0 A 12.5 12.5 0 1 0 20 0"},
      {closedArc, 0, "M 0 0 L 10 0 A 5 5 0 0 0 0 0 Z"},
      {closedBezier, 0, "M 0 0 L 10 0 C 10 -5 0 -5 0 0 Z"},
      {tinyBulge, 0, "M 0 0 L 20 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(svgPathData(c.p, c.height), c.d) << c.d;
}

TEST(SvgWriter, DocumentMatchesTheFixture) {
  std::string text = svgDocument(fixtureDrawing(), 40, 30.5);
  EXPECT_EQ(text, testsupport::readFile(testsupport::dataPath("writer_expected.svg")));
  // Sizes as numbers are written.
  std::string small = svgDocument({}, 100, 50.5);
  EXPECT_NE(small.find("width=\"100mm\" height=\"50.5mm\" viewBox=\"0 0 100 50.5\""), std::string::npos);
  EXPECT_EQ(small.find("<path"), std::string::npos);
}

TEST(SvgWriter, PointsThatAreNotNumbersWriteNoFile) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::vector<std::vector<Path>> drawings;
  drawings.push_back({pathFromPoints({{0, 0}, {nan, 1}}, false)});
  drawings.push_back({pathFromPoints({{0, 0}, {1, inf}}, true)});
  Path bez = pathFromPoints({{0, 0}, {1, 1}}, false);
  bez.verts[0].kind = SegmentKind::bezier;
  bez.verts[0].c2 = {nan, 0};
  drawings.push_back({bez});
  Path arc = pathFromPoints({{0, 0}, {1, 1}}, false);
  arc.verts[0].kind = SegmentKind::arc;
  arc.verts[0].bulge = inf;
  drawings.push_back({arc});
  for (const auto& d : drawings) {
    try {
      svgDocument(d, 10, 10);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "SVG: a point of the drawing is not a number");
    }
  }
  EXPECT_THROW(svgDocument({}, nan, 10), ValueError);
  // A lone vertex is never written, so what it holds does not matter.
  EXPECT_NO_THROW(svgDocument({pathFromPoints({{nan, nan}}, false)}, 10, 10));
}

TEST(SvgWriter, OtherReadersTakeTheFile) {
  std::vector<Path> drawing = fixtureDrawing();
  std::string text = svgDocument(drawing, 40, 30.5);
  std::string file = testsupport::freshScratchPath("written.svg");
  ASSERT_TRUE(testsupport::writeFile(file, text));
  std::string out;
  EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", file}, out), 0) << out;
  // Python's XML reader finds every path's data as written.
  out.clear();
  int rc = testsupport::runTool(
      {"/usr/bin/python3", "-c",
       "import sys, xml.etree.ElementTree as ET\n"
       "for e in ET.parse(sys.argv[1]).getroot().iter('{http://www.w3.org/2000/svg}path'): print(e.get('d'))\n",
       file},
      out);
  ASSERT_EQ(rc, 0) << out;
  std::string want;
  for (const Path& p : drawing)
    if (p.verts.size() >= 2) want += svgPathData(p, 30.5) + "\n";
  EXPECT_EQ(out, want);
  std::remove(file.c_str());
}

TEST(SvgWriter, ImportReadsBackTheDrawing) {
  // Lines, arcs of both turns and sizes, Béziers, open and closed, at awkward coordinates.
  std::vector<Path> drawing = fixtureDrawing();
  Path p = newPath(true);
  moveTo(p, 123.456789, 7.000049);
  arcTo(p, 140.1, 20.2, 0.3);
  arcTo(p, 130, 40.55555, -0.4);
  cubicTo(p, 120, 45, 110.123456, 30, 115, 20);
  lineTo(p, 118.87654, 9.5);
  drawing.push_back(p);
  Path q = newPath(false);
  moveTo(q, 0.00001, 99.99999);
  arcTo(q, 50, 99.9, 0.01);
  arcTo(q, 60, 80, -0.6);
  drawing.push_back(q);
  // Past a half turn an arc's centre leans on its radius, which is written to four decimals too:
  // the arc comes back within a few ten-thousandths (checked apart below).
  Path big = newPath(false);
  moveTo(big, 70, 60);
  arcTo(big, 80, 50.5, -2.5);
  drawing.push_back(big);
  std::vector<Path> written;
  for (const Path& d : drawing)
    if (d.verts.size() >= 2) written.push_back(d);
  SvgImport im = importSvg(svgDocument(drawing, 150.25, 100));
  EXPECT_NEAR(im.widthMm, 150.25, 1e-9);
  EXPECT_NEAR(im.heightMm, 100, 1e-9);
  ASSERT_EQ(im.items.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    const Path& a = written[i];
    const Path& b = im.items[i].path;
    EXPECT_FALSE(im.items[i].filled);
    EXPECT_TRUE(im.items[i].stroked);
    EXPECT_EQ(a.closed, b.closed);
    // Curves stay curves: as many arcs and Béziers come back (an arc past a half turn in two).
    int curvesA = 0, curvesB = 0;
    for (int k = 0; k < segmentCount(a); ++k) {
      const PathVertex& u = a.verts[static_cast<size_t>(k)];
      bool arc = u.kind == SegmentKind::arc && std::fabs(u.bulge) >= 1e-12;
      curvesA += arc ? (std::fabs(u.bulge) > 1 ? 2 : 1) : u.kind == SegmentKind::bezier ? 1 : 0;
    }
    for (int k = 0; k < segmentCount(b); ++k) curvesB += b.verts[static_cast<size_t>(k)].kind != SegmentKind::line;
    EXPECT_EQ(curvesA, curvesB);
    // Both ways, every point of one curve lies within 1e-4 mm of the other: the points of a
    // flattening lie on the curve, and the finer flattening stays within 1e-6 of its own.
    double allowed = i + 1 == written.size() ? 3e-4 : 1e-4;
    if (a.verts.size() == b.verts.size()) {
      for (size_t k = 0; k < a.verts.size(); ++k) EXPECT_LE(dist(a.verts[k].p, b.verts[k].p), 1e-4);
    }
    auto farthest = [](const Path& fromPath, const Path& toPath) {
      Polyline from = flattenPath(fromPath, 1e-3), to = flattenPath(toPath, 1e-6);
      bool closed = toPath.closed;
      double worst = 0;
      for (Vec2 pt : from) {
        double best = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k + 1 < to.size() + (closed ? 1 : 0); ++k)
          best = std::min(best, distToSegment(to[k], to[(k + 1) % to.size()], pt));
        worst = std::max(worst, best);
      }
      return worst;
    };
    EXPECT_LE(farthest(a, b), allowed);
    EXPECT_LE(farthest(b, a), allowed);
  }
}

TEST(SvgWriter, RsvgDrawsInkOnThePaths) {
  std::vector<Path> drawing = fixtureDrawing();
  double height = 30.5;
  std::string svg = testsupport::freshScratchPath("ink.svg"), png = testsupport::freshScratchPath("ink.png");
  ASSERT_TRUE(testsupport::writeFile(svg, svgDocument(drawing, 40, height)));
  std::string out;
  // 1000 pixels to the inch: the 0.1 mm outline is four pixels wide.
  ASSERT_EQ(testsupport::runTool({"rsvg-convert", "-d", "1000", "-p", "1000", "-b", "white", "-o", png, svg}, out), 0)
      << out;
  const double pxPerMm = 1000 / 25.4;
  std::string question = "png " + png + "\n";
  int n = 0;
  for (const Path& p : drawing) {
    if (p.verts.size() < 2) continue;
    Polyline pts = flattenPath(p, 0.01);
    Polyline along = densify(pts, 0.7, p.closed);
    for (Vec2 v : along)
      question += "pt on" + std::to_string(n++) + " " + formatFloat(v.x * pxPerMm) + " " +
                  formatFloat((height - v.y) * pxPerMm) + "\n";
  }
  // Places far from every path stay white.
  question += "pt blank0 " + formatFloat(35 * pxPerMm) + " " + formatFloat((height - 5) * pxPerMm) + "\n";
  question += "pt blank1 " + formatFloat(10 * pxPerMm) + " " + formatFloat((height - 25) * pxPerMm) + "\n";
  auto ink = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/ink_oracle.py", "ink", question, "ink");
  EXPECT_EQ(ink["size.w"], std::round(40 * pxPerMm));
  ASSERT_GT(n, 100);
  for (int i = 0; i < n; ++i) EXPECT_GT(ink["on" + std::to_string(i)], 128) << i;
  EXPECT_EQ(ink["blank0"], 0);
  EXPECT_EQ(ink["blank1"], 0);
  std::remove(svg.c_str());
  std::remove(png.c_str());
}

// Written arcs as svgelements and rsvg-convert read them: the half circle over a chord of
// 99.99993 mm, whose radius rounded up to 50 would move its centre by 0.07 mm, arcs a hair short of
// and past a half turn, and 300 random ones. Each keeps its centre, radius and middle within 1e-3 mm.
TEST(SvgWriter, ArcsReadBackWithinAMicron) {
  struct Arc {
    Vec2 p0, p1;
    double bulge;
  };
  std::vector<Arc> arcs{{{0.00003, 50}, {100.00002 - 0.00006, 50}, -1},
                        {{0.00003, 50}, {99.99996, 50}, 1},
                        {{10.123456, 20.654321}, {85.432198, 21.000017}, 1 - 1e-9},
                        {{10.123456, 20.654321}, {85.432198, 21.000017}, -(1 + 1e-9)},
                        {{5, 5}, {5.00007, 5.00003}, 0.3},
                        {{150, 150}, {150.7, 140.3}, 6}};
  std::mt19937 rng(179);
  std::uniform_real_distribution<double> coord(0, 200), bulge(-3, 3);
  for (int i = 0; i < 300; ++i) {
    double b = bulge(rng);
    if (i % 3 == 0) b = b > 0 ? 1 - 1e-6 * (i % 7) : -1 + 1e-6 * (i % 7);
    arcs.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, b});
  }
  const double height = 300;
  std::vector<Path> paths;
  std::string question;
  for (const Arc& a : arcs) {
    Path p = newPath(false);
    moveTo(p, a.p0.x, a.p0.y);
    arcTo(p, a.p1.x, a.p1.y, a.bulge);
    paths.push_back(p);
    ArcGeom g = arcFromBulge(a.p0, a.p1, a.bulge);
    double mid = g.startAngle + g.sweep / 2;
    Vec2 m = g.center + Vec2{std::cos(mid), std::sin(mid)} * g.radius;
    question += "arc " + formatFixedTrimmed(g.center.x, 12) + " " + formatFixedTrimmed(height - g.center.y, 12) + " " +
                formatFixedTrimmed(g.radius, 12) + " " + formatFixedTrimmed(m.x, 12) + " " +
                formatFixedTrimmed(height - m.y, 12) + "\n";
  }
  std::string file = testsupport::freshScratchPath("arcs.svg");
  ASSERT_TRUE(testsupport::writeFile(file, svgDocument(paths, 300, height)));
  auto answers = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/svgcurve_oracle.py", "arcs",
                                        "svg " + file + "\n" + question, "svg-arcs");
  int far = 0;
  for (size_t i = 0; i < arcs.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string k = std::to_string(i);
    ASSERT_TRUE(answers.count("svg_" + k) && answers.count("rsvg_" + k));
    EXPECT_LE(answers["svg_" + k], 1e-3);
    EXPECT_LE(answers["rsvg_" + k], 1e-3);
    far += answers["svg_" + k] > 1e-3 || answers["rsvg_" + k] > 1e-3;
  }
  EXPECT_EQ(far, 0);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace mirsel
