/*
 * Checks the DXF text that writeDxf makes from a list of paths and a layer name. Small drawings
 * are compared with literal text, so a change in group order, handles or number format shows up at
 * once. Curves and mixed drawings are read back through parseDxf, or written to a scratch file and
 * handed to a Python script that uses ezdxf as an independent reader. Other cases cover
 * circleOfPath, which tells whether a path is a full circle, and the error for points that are not
 * finite. The tests share helpers but no state, so they can run in any order.
 */
#include "importexport/dxfwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/dxf_internal.h"
#include "importexport/dxfreader.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// MIRSEL_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time.
const std::string kDxfWriterOracle = MIRSEL_SOURCE_DIR "/tests/importexport/data/dxf/dxf_oracle.py";

// Everything before the entities of a drawing whose extents are (0, 0) and whose seed is 40.
const char* const kEmptyHead =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n4\n"
    "  9\n$EXTMIN\n 10\n0.000000\n 20\n0.000000\n 30\n0.000000\n"
    "  9\n$EXTMAX\n 10\n0.000000\n 20\n0.000000\n 30\n0.000000\n"
    "  9\n$HANDSEED\n  5\n40\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n"
    "  0\nTABLE\n  2\nLTYPE\n  5\n5\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nLTYPE\n  5\n14\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n  2\nCONTINUOUS\n 70\n0\n"
    "  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.000000\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n"
    "  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n";

// The text of the ENTITIES section between its opening and its ENDSEC.
std::string entitiesOf(const std::string& text) {
  // The section name is searched together with its group code, and the match is 13 characters
  // long: four for the code line, eight for the name and one line break. The search for ENDSEC
  // runs from the back because HEADER, TABLES and BLOCKS close with the same text and ENTITIES is
  // the last section.
  size_t a = text.find("  2\nENTITIES\n");
  size_t b = text.rfind("  0\nENDSEC\n");
  EXPECT_NE(a, std::string::npos);
  a += 13;
  return text.substr(a, b - a);
}

// Walks counter-clockwise around the origin at radius 10, one quarter turn per step, starting at
// (10, 0). The path is never closed, even when four quarters bring it back to its start, which is
// what sets it apart from circlePath. The table has four end points, so quarters must not exceed
// 4.
Path openQuarterArcs(int quarters) {
  Path p = newPath(false);
  moveTo(p, 10, 0);
  const Vec2 pts[] = {{0, 10}, {-10, 0}, {0, -10}, {10, 0}};
  for (int i = 0; i < quarters; ++i) arcTo(p, pts[i].x, pts[i].y, kQuarterBulge);
  return p;
}

TEST(DxfWriter, EmptyDrawing) {
  EXPECT_EQ(writeDxf({}, "0"), std::string(kEmptyHead) + "  0\nENDSEC\n  0\nEOF\n");
}

TEST(DxfWriter, EntitiesByShape) {
  Path halves = newPath(false);
  // A bulge is the tangent of a quarter of the arc's sweep, so 1 is a half turn. Two of them
  // between (3, 2) and (-1, 2) make a circle around (1, 2) with radius 2, which is what the CIRCLE
  // entity below must say.
  moveTo(halves, 3, 2);
  arcTo(halves, -1, 2, 1);
  arcTo(halves, 3, 2, 1);
  closePath(halves);
  Path openArc = newPath(false);
  moveTo(openArc, 0, 0);
  arcTo(openArc, 4, 0, -0.5);
  Path line = newPath(false);
  moveTo(line, 1.5, -2.25);
  // Numbers are written with six decimals and no exponent: 0.0000001 becomes 0.000000, and 1e20 is
  // spelled out with all its digits.
  lineTo(line, 0.0000001, 1e20);
  struct Case {
    const char* name;
    Path path;
    std::string text;
  };
  const Case cases[] = {
      {"circle of four quarters", circlePath(5, -2.5, 10),
       "  0\nCIRCLE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n5.000000\n 20\n-2.500000\n 30\n0.000000\n"
       " 40\n10.000000\n"},
      {"circle of two halves", halves,
       "  0\nCIRCLE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n1.000000\n 20\n2.000000\n 30\n0.000000\n"
       " 40\n2.000000\n"},
      {"three quarters open", openQuarterArcs(3),
       "  0\nLWPOLYLINE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n4\n 70\n0\n 43\n0.000000\n"
       " 10\n10.000000\n 20\n0.000000\n 42\n0.414214\n 10\n0.000000\n 20\n10.000000\n 42\n0.414214\n"
       " 10\n-10.000000\n 20\n0.000000\n 42\n0.414214\n 10\n0.000000\n 20\n-10.000000\n"},
      {"four quarters open are no circle", openQuarterArcs(4), ""},
      {"one arc", openArc,
       "  0\nLWPOLYLINE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n 43\n0.000000\n"
       " 10\n0.000000\n 20\n0.000000\n 42\n-0.500000\n 10\n4.000000\n 20\n0.000000\n"},
      {"rectangle", rectPath(0, 0, 2, 1),
       "  0\nLWPOLYLINE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n4\n 70\n1\n 43\n0.000000\n"
       " 10\n0.000000\n 20\n0.000000\n 10\n2.000000\n 20\n0.000000\n 10\n2.000000\n 20\n1.000000\n"
       " 10\n0.000000\n 20\n1.000000\n"},
      {"line, tiny and huge numbers", line,
       "  0\nLINE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n1.500000\n 20\n-2.250000\n 30\n0.000000\n"
       " 11\n0.000000\n 21\n100000000000000000000.000000\n 31\n0.000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got = entitiesOf(writeDxf({c.path}, "0"));
    // A case without expected text checks just the entity type: four open quarters must stay an
    // LWPOLYLINE although they trace a whole circle.
    if (!c.text.empty()) {
      EXPECT_EQ(got, c.text);
    } else {
      EXPECT_EQ(got.substr(0, 14), "  0\nLWPOLYLINE");
    }
  }
}

TEST(DxfWriter, HandlesAndSeed) {
  // A path of a single point gives no entity and uses up no entity handle: the rectangle gets 31
  // and the circle 32. The seed is still 43 for the three paths passed in, against 40 for an empty
  // drawing, so it stays above the handles in use.
  Path dot = newPath(false);
  moveTo(dot, 1, 1);
  std::string text = writeDxf({dot, rectPath(0, 0, 1, 1), circlePath(0, 0, 1)}, "cut");
  EXPECT_NE(text.find("  9\n$HANDSEED\n  5\n43\n"), std::string::npos);
  std::string ents = entitiesOf(text);
  // The handle must directly follow the entity's type: the two type lines are 15 characters long
  // for LWPOLYLINE and 11 for CIRCLE.
  EXPECT_EQ(ents.find("  5\n31\n"), ents.find("  0\nLWPOLYLINE\n") + 15);
  EXPECT_EQ(ents.find("  5\n32\n"), ents.find("  0\nCIRCLE\n") + 11);
  EXPECT_EQ(ents.find("  5\n33\n"), std::string::npos);
  EXPECT_NE(text.find("  2\ncut\n 70\n0\n 62\n7\n"), std::string::npos);
  EXPECT_NE(ents.find("  8\ncut\n"), std::string::npos);
  struct Case {
    unsigned long long n;
    const char* text;
  };
  // Handles are upper-case hexadecimal without padding, so the first entity handle 31 is 49 in
  // decimal and the empty drawing's seed 40 is 64.
  for (Case c : {Case{0, "0"}, Case{10, "A"}, Case{49, "31"}, Case{64, "40"}, Case{0xBEEF, "BEEF"}}) EXPECT_EQ(dxfHandle(c.n), c.text);
}

TEST(DxfWriter, Extents) {
  // The lone point writes no entity and must not widen the extents, or the minimum would be -100.
  // The rectangle spans x -1 to 2 and y 2 to 6, the circle x 9 to 11 and y -1 to 1, which together
  // give (-1, -1) to (11, 6).
  Path dot = newPath(false);
  moveTo(dot, -100, -100);
  std::string text = writeDxf({dot, rectPath(-1, 2, 3, 4), circlePath(10, 0, 1)}, "0");
  EXPECT_NE(text.find("  9\n$EXTMIN\n 10\n-1.000000\n 20\n-1.000000\n 30\n0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("  9\n$EXTMAX\n 10\n11.000000\n 20\n6.000000\n 30\n0.000000\n"), std::string::npos);
}

TEST(DxfWriter, BezierIsFlattened) {
  Path curve = newPath(false);
  moveTo(curve, 0, 0);
  cubicTo(curve, 10, 20, 30, -20, 40, 5);
  std::string text = writeDxf({curve}, "0");
  DxfDrawing back = parseDxf(text);
  ASSERT_EQ(back.shapes.size(), 1u);
  const Path& p = back.shapes[0].path;
  // The lower bound on the count keeps the distance check below from passing on a curve reduced to
  // its two end points, which both lie on it.
  ASSERT_GT(p.verts.size(), 10u);
  EXPECT_TRUE(p.verts.back().p == (Vec2{40, 5}));
  for (const PathVertex& v : p.verts) EXPECT_EQ(v.kind, SegmentKind::line);
  // Within the flattening tolerance of the curve, and near it all along.
  Polyline fine = flattenPath(curve, 0.0001);
  for (const PathVertex& v : p.verts) {
    double best = 1e9;
    for (size_t i = 0; i + 1 < fine.size(); ++i) best = std::min(best, distToSegment(fine[i], fine[i + 1], v.p));
    // The margin above 0.01 takes up the rounding to six decimals and the small error of the finer
    // polyline used as reference.
    EXPECT_LE(best, 0.0101);
  }
}

// Control points on the chord's line beyond its end: the curve runs out to x = 23.94, and so does
// what is written, as ezdxf reads it.
TEST(DxfWriter, BezierBeyondItsChordIsWrittenWhole) {
  Path curve = newPath(false);
  moveTo(curve, 0, 0);
  // Here x(t) = 90t - 90t² + 10t³, which peaks at t = 3 - √6, about 0.5505, with x = 23.93876.
  // Both control points have distance zero from the chord's line, so a flatness test that measured
  // just that distance would write a straight line to x = 10.
  cubicTo(curve, 30, 0, 30, 0, 10, 0);
  std::string file = testsupport::freshScratchPath("beyond.dxf");
  ASSERT_TRUE(testsupport::writeFile(file, writeDxf({curve}, "0")));
  auto answers = testsupport::askOracle(kDxfWriterOracle, "extent", file, "dxf-extent");
  EXPECT_NEAR(answers["maxx"], 23.93876, 0.011);
  EXPECT_NEAR(answers["minx"], 0, 1e-9);
  std::remove(file.c_str());
}

TEST(DxfWriter, TextForm) {
  std::string text = writeDxf({circlePath(1, 1, 2), rectPath(0, 0, 1, 1), openQuarterArcs(2)}, "0");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // This has to be an ASSERT: without a final line break the find below would return npos, end + 1
  // would wrap to 0 and the loop would never end.
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.substr(text.size() - 8), "  0\nEOF\n");
  // Every other line is a code of three characters, right-aligned.
  size_t pos = 0;
  int line = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string s = text.substr(pos, end - pos);
    if (line % 2 == 0) {
      ASSERT_EQ(s.size(), 3u) << s;
      size_t digits = s.find_first_not_of(' ');
      ASSERT_NE(digits, std::string::npos);
      EXPECT_EQ(s.find_first_not_of("0123456789", digits), std::string::npos) << s;
    } else if (s.find('.') != std::string::npos && s.find_first_not_of("-0123456789.") == std::string::npos) {
      EXPECT_EQ(s.size() - s.find('.'), 7u) << s;
    }
    pos = end + 1;
    ++line;
  }
  // A line break in the layer name stays inside the name.
  std::string odd = writeDxf({rectPath(0, 0, 1, 1)}, "a\n  0\nEOF");
  // Each line break becomes one space. Written raw, the name would break into a group 0 with the
  // value EOF and end the file early.
  EXPECT_NE(odd.find("  8\na   0 EOF\n"), std::string::npos);
}

TEST(DxfWriter, NotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The end points are finite and the NaN sits in a control point, so checking vertex positions
  // alone would miss it. The next path does the same with a bulge.
  Path bezier = newPath(false);
  moveTo(bezier, 0, 0);
  cubicTo(bezier, nan, 0, 1, 1, 2, 0);
  Path badBulge = newPath(false);
  moveTo(badBulge, 0, 0);
  arcTo(badBulge, 1, 0, 0.5);
  badBulge.verts[0].bulge = nan;
  for (const Path& p : {pathFromPoints({{0, 0}, {nan, 1}}, false), pathFromPoints({{0, 0}, {1, 1}, {inf, 2}}, true),
                        circlePath(0, inf, 1), bezier, badBulge}) {
    try {
      // The good rectangle comes first to show that one bad path refuses the whole drawing.
      writeDxf({rectPath(0, 0, 1, 1), p}, "0");
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "DXF: a point of the drawing is not a number");
    }
  }
}

TEST(DxfWriter, CircleRecognition) {
  Vec2 c;
  double r = 0;
  EXPECT_TRUE(circleOfPath(circlePath(3, 4, 1e-3), c, r));
  EXPECT_NEAR(r, 1e-3, 1e-15);
  EXPECT_TRUE(circleOfPath(circlePath(-1e5, 4, 5e4), c, r));
  EXPECT_NEAR(c.x, -1e5, 1e-6);
  // Reversed: clockwise quarters are a circle too.
  EXPECT_TRUE(circleOfPath(reversePath(circlePath(0, 0, 2)), c, r));
  // Two arcs of different circles that add up to a turn are not.
  Path lens = newPath(false);
  // tan(π/4) is 1, a half turn of radius 1 around (1, 0). The second arc's bulge of 1.01 sweeps
  // about 181.1 degrees and its centre lies about 0.01 away, a difference the recognition must
  // notice.
  moveTo(lens, 0, 0);
  arcTo(lens, 2, 0, std::tan(std::numbers::pi / 4));
  arcTo(lens, 0, 0, std::tan(std::numbers::pi / 4) * 1.01);
  closePath(lens);
  EXPECT_FALSE(circleOfPath(lens, c, r));
  // Three quarters sweep 270 degrees, so closing the path does not make it a circle.
  Path three = openQuarterArcs(3);
  closePath(three);
  EXPECT_FALSE(circleOfPath(three, c, r));
  EXPECT_FALSE(circleOfPath(rectPath(0, 0, 1, 1), c, r));
}

TEST(DxfWriter, EzdxfAuditsCleanly) {
  Path curve = newPath(false);
  moveTo(curve, 0, 0);
  cubicTo(curve, 10, 20, 30, -20, 40, 5);
  lineTo(curve, 40, 30);
  arcTo(curve, 0, 30, 0.3);
  std::vector<Path> paths{circlePath(5, 5, 3), rectPath(-5, -5, 10, 2), openQuarterArcs(3), curve,
                          pathFromPoints({{0, 0}, {7, 7}}, false), roundedRectPath(20, 20, 10, 6, 2)};
  std::string file = testsupport::freshScratchPath("written.dxf");
  ASSERT_TRUE(testsupport::writeFile(file, writeDxf(paths, "0")));
  auto answers = testsupport::askOracle(kDxfWriterOracle, "audit", file, "dxf-audit");
  EXPECT_EQ(answers["errors"], 0);
  EXPECT_EQ(answers["fixes"], 0);
  // One entity per path, also for the one that mixes a Bézier, a line and an arc.
  EXPECT_EQ(answers["entities"], 6);
  std::remove(file.c_str());
}

// Written and read back: lines, arcs and circles keep their geometry, Béziers come back within the
// flattening tolerance.
TEST(DxfWriter, ReadsBack) {
  Path curve = newPath(false);
  moveTo(curve, 1, 1);
  lineTo(curve, 12.345678, 1);
  arcTo(curve, 12.345678, 9, -0.75);
  cubicTo(curve, 8, 12, 4, 2, 1, 9);
  closePath(curve);
  std::vector<Path> paths{circlePath(5.25, -3.5, 7.125), rectPath(-5, -5, 10, 2), openQuarterArcs(3),
                          pathFromPoints({{0.5, 0.25}, {-7, 7.75}}, false), roundedRectPath(20, 20, 10, 6, 2), curve};
  DxfDrawing back = parseDxf(writeDxf(paths, "parts"));
  ASSERT_EQ(back.shapes.size(), paths.size());
  EXPECT_EQ(back.layers, std::vector<std::string>{"parts"});
  // The last path is left out because its Bézier is flattened, so its vertices cannot be paired
  // one to one.
  for (size_t i = 0; i + 1 < paths.size(); ++i) {
    SCOPED_TRACE(i);
    const Path& a = paths[i];
    const Path& b = back.shapes[i].path;
    EXPECT_EQ(back.shapes[i].layer, "parts");
    EXPECT_EQ(a.closed, b.closed);
    Bounds ba = pathBounds(a), bb = pathBounds(b);
    // Rounding to six decimals moves a coordinate by at most 0.0000005, which leaves room within
    // this tolerance.
    EXPECT_NEAR(ba.minX, bb.minX, 1e-6);
    EXPECT_NEAR(ba.maxY, bb.maxY, 1e-6);
    if (i == 0) {
      Vec2 c;
      double r = 0;
      ASSERT_TRUE(circleOfPath(b, c, r));
      EXPECT_NEAR(c.x, 5.25, 1e-6);
      EXPECT_NEAR(c.y, -3.5, 1e-6);
      EXPECT_NEAR(r, 7.125, 1e-6);
    } else {
      ASSERT_EQ(a.verts.size(), b.verts.size());
      for (size_t k = 0; k < a.verts.size(); ++k) {
        EXPECT_NEAR(a.verts[k].p.x, b.verts[k].p.x, 1e-6);
        EXPECT_NEAR(a.verts[k].p.y, b.verts[k].p.y, 1e-6);
        EXPECT_NEAR(a.verts[k].bulge, b.verts[k].bulge, 1e-6);
      }
    }
  }
  // The Bézier path: every point of either within 0.01 mm of the other.
  Polyline fa = flattenPath(paths.back(), 1e-4), fb = flattenPath(back.shapes.back().path, 1e-4);
  // The original path is closed, so the first point is repeated to include the closing edge in the
  // distances.
  fa.push_back(fa.front());
  fb.push_back(fb.front());
  // The largest distance from a point of one polyline to the other. It is run both ways because a
  // polyline that covers just part of the other would still score low in one direction.
  auto far = [](const Polyline& from, const Polyline& to) {
    double worst = 0;
    for (Vec2 p : from) {
      double best = 1e9;
      for (size_t i = 0; i + 1 < to.size(); ++i) best = std::min(best, distToSegment(to[i], to[i + 1], p));
      worst = std::max(worst, best);
    }
    return worst;
  };
  EXPECT_LE(far(fa, fb), 0.01);
  EXPECT_LE(far(fb, fa), 0.01);
}

}  // namespace
}  // namespace mirsel
