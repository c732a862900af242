/*
 * Checks the reading of DXF drawings at several levels, from single numbers and group pairs
 * through spline evaluation up to whole files. Small drawings are built inline and parsed from
 * memory, while fixtures and files generated by a Python script are read from disk. Where geometry
 * needs an outside judge, the contours are flattened to points and sent to an oracle script built
 * on ezdxf, which answers with named distances. Those names carry the shape's index, so the
 * comparisons also check the shape count.
 */
#include "importexport/dxfreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/dxf_internal.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// MIRSEL_SOURCE_DIR is joined to the path as adjacent string literals, so the build must define it
// as a quoted string.
const std::string kDxfOracle = MIRSEL_SOURCE_DIR "/tests/importexport/data/dxf/dxf_oracle.py";
const std::string kDxfMaker = MIRSEL_SOURCE_DIR "/tests/importexport/data/dxf/make_fixtures.py";

std::string dxfFixture(const std::string& name) { return testsupport::dataPath("dxf/" + name); }

// A drawing of only an ENTITIES section holding `body`.
std::string dxfEntities(const std::string& body) {
  // DXF alternates a line for the group code with a line for its value, so the body must consist
  // of whole pairs and end in a line end; otherwise the closing code 0 would run into the last
  // value.
  return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

// Asks the oracle how far each shape lies from ezdxf's own drawing of its entity ("shapes"), or how
// far ezdxf's exact curve strays from the shape ("curvemiss").
std::map<std::string, double> compareWithEzdxf(const std::string& dxfPath, const DxfDrawing& drawing,
                                               const std::string& mode = "shapes", double flatness = 0.001) {
  // The query names the file, so that the oracle reads the same drawing itself, and then gives for
  // each shape a line with the closed flag and point count followed by that many points.
  std::string q = "dxf " + dxfPath + "\n";
  for (const DxfShape& s : drawing.shapes) {
    // The points stray from the contour by up to the flatness, and that error is part of each
    // distance the oracle reports, so the limits in the tests must leave room for it.
    Polyline pts = flattenPath(s.path, flatness);
    q += "shape " + std::string(s.path.closed ? "1" : "0") + " " + std::to_string(pts.size()) + "\n";
    char buf[64];
    for (Vec2 p : pts) {
      // 17 significant digits bring a double back exactly. Two such numbers take at most 24
      // characters each, so with the space, line end and terminator 51 of the 64 bytes are used.
      std::snprintf(buf, sizeof buf, "%.17g %.17g\n", p.x, p.y);
      q += buf;
    }
  }
  return testsupport::askOracle(kDxfOracle, mode, q, "dxf-" + mode);
}

// Adds the signed sweeps of the arc segments in radians, so the result does not depend on how many
// arcs the reader splits a curve into. Segments of other kinds add nothing.
double totalSweep(const Path& path) {
  double sweep = 0;
  for (int i = 0; i < segmentCount(path); ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    if (v.kind == SegmentKind::arc) sweep += arcFromBulge(v.p, nextPoint(path, i), v.bulge).sweep;
  }
  return sweep;
}

// Compares each coordinate by itself; a tolerance of 0 asks for exact equality.
void expectNearVec(Vec2 a, Vec2 b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(DxfReader, FixturesMatchEzdxf) {
  struct Case {
    const char* file;
    size_t shapes;
  };
  // r2000: LINE, ARC, 2 CIRCLE, 3 ELLIPSE, 3 LWPOLYLINE, 3 SPLINE, 3 POLYLINE; the polyface mesh,
  // TEXT and POINT give nothing.
  for (Case c : {Case{"r2000_entities.dxf", 16}, Case{"r12_entities.dxf", 6}, Case{"r12_entities_crlf.dxf", 6},
                 Case{"r12_entities_bom.dxf", 6}}) {
    SCOPED_TRACE(c.file);
    DxfDrawing d = readDxfFile(dxfFixture(c.file));
    // The loop below uses indexes into both the shapes and the answers, so a wrong count ends the
    // test here.
    ASSERT_EQ(d.shapes.size(), c.shapes);
    auto answers = compareWithEzdxf(dxfFixture(c.file), d);
    EXPECT_EQ(answers["count"], static_cast<double>(c.shapes));
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      SCOPED_TRACE(i);
      std::string key = "hausdorff_" + std::to_string(i);
      // Reading a missing key with [] would insert 0, which would pass the limit below, so the
      // key's presence is checked first.
      ASSERT_TRUE(answers.count(key));
      EXPECT_LE(answers[key], 0.02);
      // The oracle gives this value for some shapes only; where it does, the match must be exact
      // but for rounding.
      if (answers.count("fitmiss_" + std::to_string(i))) {
        EXPECT_LE(answers["fitmiss_" + std::to_string(i)], 1e-9);
      }
    }
  }
}

// Bulges on repeated vertices, a rational spline that turns sharply between the points a coarse
// test samples, and ellipses in millimetres and in metres whose quarters stray from one cubic each:
// every contour keeps within the reader's 0.01 mm of ezdxf's exact curve.
TEST(DxfReader, CurvesWithinTheToleranceOfEzdxf) {
  testsupport::ScratchDir dir("dxf-curves");
  std::string out;
  // The generator writes the drawings into the scratch folder. If it fails there is nothing to
  // read, so the test stops and shows the script's output.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", kDxfMaker, "curves", dir.str()}, out), 0) << out;
  for (const char* file : {"curves.dxf", "metres.dxf"}) {
    SCOPED_TRACE(file);
    DxfDrawing d = readDxfFile(dir.str(file));
    auto answers = compareWithEzdxf(dir.str(file), d, "curvemiss", 0.0005);
    ASSERT_EQ(answers["count"], static_cast<double>(d.shapes.size()));
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      SCOPED_TRACE(i);
      // The limit is the reader's 0.01, plus 0.0005 for the flattening asked for above, plus
      // 0.0001 to spare.
      EXPECT_LE(answers["curvemiss_" + std::to_string(i)], 0.0106);
      // And the other way: no point of the contour lies away from the curve.
      EXPECT_LE(answers["curvefar_" + std::to_string(i)], 0.0106);
    }
  }
}

TEST(DxfReader, FixtureLayersAndColours) {
  DxfDrawing d = readDxfFile(dxfFixture("r2000_entities.dxf"));
  std::vector<std::string> want{"0", "cut", "engrave", "frame"};
  std::vector<std::string> got;
  // Defpoints may be in the list or not; the other names must come in exactly this order.
  for (const std::string& l : d.layers)
    if (l != "Defpoints") got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_EQ(d.shapes[0].layer, "cut");
  EXPECT_EQ(d.shapes[0].color, 1);
  EXPECT_EQ(d.shapes[1].layer, "engrave");
  // 256 is DXF's code for "by layer". The reader hands it on as it stands and does not replace it
  // with the layer's own colour.
  EXPECT_EQ(d.shapes[1].color, 256);
  EXPECT_EQ(d.shapes[2].layer, "0");
  DxfDrawing r12 = readDxfFile(dxfFixture("r12_entities.dxf"));
  EXPECT_EQ(r12.shapes[3].color, 3);
  EXPECT_EQ(r12.shapes[0].layer, "outline");
}

TEST(DxfReader, LineEndsAndByteOrderMarkReadTheSame) {
  DxfDrawing plain = readDxfFile(dxfFixture("r12_entities.dxf"));
  for (const char* variant : {"r12_entities_crlf.dxf", "r12_entities_bom.dxf"}) {
    SCOPED_TRACE(variant);
    DxfDrawing d = readDxfFile(dxfFixture(variant));
    ASSERT_EQ(d.shapes.size(), plain.shapes.size());
    EXPECT_EQ(d.layers, plain.layers);
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      ASSERT_EQ(d.shapes[i].path.verts.size(), plain.shapes[i].path.verts.size());
      // The same digits take the same path through the parser, so the points must be equal to the
      // last bit, not just close.
      for (size_t k = 0; k < d.shapes[i].path.verts.size(); ++k)
        EXPECT_TRUE(d.shapes[i].path.verts[k].p == plain.shapes[i].path.verts[k].p);
    }
  }
  // Old Macintosh line ends too.
  std::string text = testsupport::readFile(dxfFixture("r12_entities.dxf"));
  // Replacing the line ends in place leaves the rest of the text as it was; only the number of
  // shapes is compared for this variant.
  for (char& c : text)
    if (c == '\n') c = '\r';
  EXPECT_EQ(parseDxf(text).shapes.size(), plain.shapes.size());
}

TEST(DxfReader, EveryUnitCode) {
  testsupport::ScratchDir dir("dxf-units");
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", kDxfMaker, "units", dir.str()}, out), 0) << out;
  auto scales = testsupport::askOracle(kDxfOracle, "units", "", "dxf-units");
  // Unit code 4 is millimetres with a scale of 1, so this drawing gives the unscaled coordinates
  // that the others are compared with.
  DxfDrawing mm = readDxfFile(dir.str("units_4.dxf"));
  ASSERT_EQ(mm.shapes.size(), 3u);
  for (int code = 0; code <= 20; ++code) {
    SCOPED_TRACE(code);
    // A missing answer would read as 0 and shrink the tolerance to 0 as well, so it fails the
    // comparison and cannot slip through.
    double want = scales["scale_" + std::to_string(code)];
    // ezdxf keeps its factors to ten digits or so.
    EXPECT_NEAR(insUnitsScale(code), want, 1e-8 * want);
    DxfDrawing d = readDxfFile(dir.str("units_" + std::to_string(code) + ".dxf"));
    EXPECT_EQ(d.unitScale, insUnitsScale(code));
    ASSERT_EQ(d.shapes.size(), mm.shapes.size());
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      const Path& a = d.shapes[i].path;
      const Path& b = mm.shapes[i].path;
      ASSERT_EQ(a.verts.size(), b.verts.size());
      for (size_t k = 0; k < a.verts.size(); ++k) {
        // The tolerance grows with the factor, so every unit is held to the same relative
        // precision.
        expectNearVec(a.verts[k].p, b.verts[k].p * d.unitScale, 1e-12 * d.unitScale);
        // A bulge is a ratio and must not change with the unit.
        EXPECT_NEAR(a.verts[k].bulge, b.verts[k].bulge, 1e-12);
      }
    }
  }
  // Inches against ezdxf's drawing in millimetres.
  std::string inches = dir.str("units_1.dxf");
  auto answers = compareWithEzdxf(inches, readDxfFile(inches));
  EXPECT_EQ(answers["count"], 3);
  for (int i = 0; i < 3; ++i) EXPECT_LE(answers["hausdorff_" + std::to_string(i)], 0.02);
  // Just outside the codes tried above, the scale falls back to 1.
  EXPECT_EQ(insUnitsScale(-1), 1.0);
  EXPECT_EQ(insUnitsScale(21), 1.0);
}

TEST(DxfReader, HeaderUnitsOnlyFromTheHeader) {
  // A line from (1, 2) to (3, 4) in drawing units, without any unit of its own.
  const std::string line = "  0\nLINE\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n";
  struct Case {
    const char* name;
    std::string text;
    double scale;
  };
  // The section is left open here: each case adds its variables and then its own ENDSEC.
  const std::string header = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n";
  // The value must be a group 70 that directly belongs to $INSUNITS in the HEADER section. In the
  // third case the 70 comes after $X and belongs to that variable, and in the last the same text
  // stands in CLASSES, so both keep the scale 1.
  for (const Case& c : {
           Case{"none", dxfEntities(line), 1.0},
           Case{"inches", header + "  9\n$INSUNITS\n 70\n1\n  0\nENDSEC\n" + dxfEntities(line), 25.4},
           Case{"no 70 before the next variable", header + "  9\n$INSUNITS\n  9\n$X\n 70\n1\n  0\nENDSEC\n" + dxfEntities(line),
                1.0},
           Case{"unitless", header + "  9\n$INSUNITS\n 70\n0\n  0\nENDSEC\n" + dxfEntities(line), 1.0},
           Case{"outside the table", header + "  9\n$INSUNITS\n 70\n20\n  0\nENDSEC\n" + dxfEntities(line), 1.0},
           Case{"in another section", "  0\nSECTION\n  2\nCLASSES\n  9\n$INSUNITS\n 70\n1\n  0\nENDSEC\n" + dxfEntities(line),
                1.0},
       }) {
    SCOPED_TRACE(c.name);
    DxfDrawing d = parseDxf(c.text);
    EXPECT_EQ(d.unitScale, c.scale);
    ASSERT_EQ(d.shapes.size(), 1u);
    // With inches the end point (3, 4) becomes (76.2, 101.6).
    expectNearVec(d.shapes[0].path.verts[1].p, Vec2{3 * c.scale, 4 * c.scale});
  }
}

TEST(DxfReader, EdgeCases) {
  struct Case {
    const char* name;
    std::string body;
    size_t shapes;
  };
  // The checks after the loop pick cases by their position in this array, so a case inserted
  // before the end shifts them; append new ones.
  const Case cases[] = {
      {"stray line costs one line", "  0\nLINE\nstray text\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n", 1},
      {"LINE not mirrored", "  0\nLINE\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n230\n-1\n", 1},
      {"CIRCLE mirrored", "  0\nCIRCLE\n 10\n5\n 20\n2\n 40\n1\n230\n-1.0\n", 1},
      {"ARC through 0 degrees", "  0\nARC\n 10\n0\n 20\n0\n 40\n10\n 50\n350\n 51\n10\n", 1},
      {"ARC equal angles", "  0\nARC\n 10\n0\n 20\n0\n 40\n10\n 50\n45\n 51\n45\n", 1},
      {"ARC radius 0", "  0\nARC\n 10\n0\n 20\n0\n 40\n0\n 50\n0\n 51\n90\n", 0},
      {"CIRCLE negative radius", "  0\nCIRCLE\n 10\n0\n 20\n0\n 40\n-2\n", 0},
      {"LWPOLYLINE half circle", "  0\nLWPOLYLINE\n 90\n2\n 70\n0\n 10\n0\n 20\n0\n 42\n1\n 10\n10\n 20\n0\n", 1},
      {"closed LWPOLYLINE repeating its first vertex",
       "  0\nLWPOLYLINE\n 70\n1\n 10\n0\n 20\n0\n 10\n10\n 20\n0\n 10\n10\n 20\n10\n 10\n0\n 20\n0.0000000001\n", 1},
      {"POLYLINE of frame vertices only",
       "  0\nPOLYLINE\n 70\n0\n  0\nVERTEX\n 10\n0\n 20\n0\n 70\n16\n  0\nVERTEX\n 10\n5\n 20\n5\n 70\n16\n  0\nSEQEND\n", 1},
      {"polyface POLYLINE", "  0\nPOLYLINE\n 70\n64\n  0\nVERTEX\n 10\n0\n 20\n0\n  0\nVERTEX\n 10\n5\n 20\n5\n  0\nSEQEND\n", 0},
      {"POLYLINE without SEQEND before a LINE",
       "  0\nPOLYLINE\n  0\nVERTEX\n 10\n0\n 20\n0\n  0\nVERTEX\n 10\n5\n 20\n5\n  0\nLINE\n 11\n1\n", 2},
      {"ELLIPSE of zero axis", "  0\nELLIPSE\n 10\n0\n 20\n0\n 11\n0\n 21\n0\n 40\n0.5\n", 0},
      {"SPLINE of one control point", "  0\nSPLINE\n 71\n3\n 10\n1\n 20\n1\n", 0},
      {"SPLINE of one fit point", "  0\nSPLINE\n 11\n1\n 21\n1\n", 0},
      {"skipped entities", "  0\nTEXT\n 10\n1\n  0\nINSERT\n  2\nB\n  0\nHATCH\n  0\nDIMENSION\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DxfDrawing d = parseDxf(dxfEntities(c.body));
    // Stops the test on a wrong count, as the checks below index into these shapes.
    ASSERT_EQ(d.shapes.size(), c.shapes);
  }
  // Parses the body afresh; at() throws if the shape is missing instead of reading past the end.
  auto shape = [](const std::string& body, size_t i = 0) { return parseDxf(dxfEntities(body)).shapes.at(i).path; };
  // "stray text" is no group code, so that line alone is skipped and the pairs fall into step
  // again at the 10 that follows.
  Path line = shape(cases[0].body);
  expectNearVec(line.verts[0].p, {1, 2});
  expectNearVec(line.verts[1].p, {3, 4});
  // DXF gives the ends of a LINE in world coordinates, so the downward extrusion in group 230 must
  // not mirror them, unlike those of the circle below.
  Path unmirrored = shape(cases[1].body);
  expectNearVec(unmirrored.verts[0].p, {1, 2});
  Path circle = shape(cases[2].body);
  EXPECT_TRUE(circle.closed);
  // The extrusion of -1 mirrors x: the centre (5, 2) goes to (-5, 2), and with radius 1 the circle
  // spans x from -6 to -4.
  Bounds cb = pathBounds(circle);
  EXPECT_NEAR(cb.minX, -6, 1e-9);
  EXPECT_NEAR(cb.maxX, -4, 1e-9);
  Path arc = shape(cases[3].body);
  // From 350 to 10 degrees the arc runs on through 0, so it sweeps 20 degrees and not 340
  // backwards; its start is the same point as at -10 degrees.
  EXPECT_NEAR(totalSweep(arc), 20 * std::numbers::pi / 180, 1e-12);
  expectNearVec(arc.verts.front().p, {10 * std::cos(-10 * std::numbers::pi / 180), 10 * std::sin(-10 * std::numbers::pi / 180)});
  expectNearVec(arc.verts.back().p, {10 * std::cos(10 * std::numbers::pi / 180), 10 * std::sin(10 * std::numbers::pi / 180)});
  // Equal start and end angles mean a full turn, not an empty arc.
  EXPECT_NEAR(totalSweep(shape(cases[4].body)), 2 * std::numbers::pi, 1e-12);
  Path half = shape(cases[7].body);
  ASSERT_EQ(half.verts.size(), 2u);
  EXPECT_EQ(half.verts[0].kind, SegmentKind::arc);
  // A bulge is the tangent of a quarter of the sweep, so 1 stands for 180 degrees.
  EXPECT_EQ(half.verts[0].bulge, 1.0);
  Path square = shape(cases[8].body);
  EXPECT_TRUE(square.closed);
  // The fourth vertex lies 1e-10 from the first and is dropped. The closed flag already supplies
  // the side back to the start, so keeping it would add a side of almost no length.
  ASSERT_EQ(square.verts.size(), 3u);
  EXPECT_EQ(segmentCount(square), 3);
  // Frame points are normally left out, but here there are no others, so they are drawn rather
  // than losing the shape.
  Path frame = shape(cases[9].body);
  expectNearVec(frame.verts[1].p, {5, 5});
  DxfDrawing pending = parseDxf(dxfEntities(cases[11].body));
  // The LINE arrives while the POLYLINE is still open. The polyline must be finished first, with
  // both vertices, and the LINE must still be read; its absent coordinates count as 0, so it runs
  // from the origin to (1, 0).
  EXPECT_EQ(pending.shapes[0].path.verts.size(), 2u);
  expectNearVec(pending.shapes[1].path.verts[1].p, {1, 0});
  // Nor does the end of the file leave it behind, with or without an EOF.
  EXPECT_EQ(parseDxf("  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  0\nVERTEX\n 10\n1\n  0\nVERTEX\n 10\n2\n").shapes.size(), 1u);
  EXPECT_EQ(parseDxf(dxfEntities("  0\nPOLYLINE\n  0\nVERTEX\n 10\n1\n  0\nVERTEX\n 10\n2\n")).shapes.size(), 1u);
}

TEST(DxfReader, PolylineVertexChoice) {
  // Fitted vertices (8) win over everything; without them the frame points (16) are left out.
  const std::string fitted =
      "  0\nPOLYLINE\n 70\n4\n  0\nVERTEX\n 10\n0\n 20\n9\n 70\n16\n  0\nVERTEX\n 10\n1\n 20\n1\n 70\n8\n"
      "  0\nVERTEX\n 10\n2\n 20\n2\n 70\n8\n  0\nVERTEX\n 10\n3\n 20\n9\n 70\n0\n  0\nSEQEND\n";
  Path p = parseDxf(dxfEntities(fitted)).shapes.at(0).path;
  // Of the four vertices with flags 16, 8, 8 and 0 only the two fitted ones remain, (1, 1) and (2,
  // 2).
  ASSERT_EQ(p.verts.size(), 2u);
  expectNearVec(p.verts[0].p, {1, 1});
  const std::string plain =
      "  0\nPOLYLINE\n 70\n1\n  0\nVERTEX\n 10\n0\n 20\n9\n 70\n16\n  0\nVERTEX\n 10\n1\n 20\n1\n 42\n0.5\n"
      "  0\nVERTEX\n 10\n2\n 20\n2\n  0\nVERTEX\n 10\n3\n 20\n1\n  0\nSEQEND\n";
  Path q = parseDxf(dxfEntities(plain)).shapes.at(0).path;
  ASSERT_EQ(q.verts.size(), 3u);
  EXPECT_TRUE(q.closed);
  expectNearVec(q.verts[0].p, {1, 1});
  // The bulge stays with its own vertex although the frame point before it was dropped.
  EXPECT_EQ(q.verts[0].bulge, 0.5);
  // Flag 16 on the POLYLINE itself, unlike on a vertex, marks a polygon mesh, which gives no
  // shape.
  EXPECT_EQ(parseDxf(dxfEntities("  0\nPOLYLINE\n 70\n16\n  0\nVERTEX\n 10\n1\n  0\nVERTEX\n 10\n2\n  0\nSEQEND\n")).shapes.size(),
            0u);
}

TEST(DxfReader, KnotlessCubicOfThreePointsIsQuadratic) {
  // Degree 3 needs at least four control points. With three, the reader lowers the degree to 2
  // instead of dropping the curve.
  Path p = parseDxf(dxfEntities("  0\nSPLINE\n 71\n3\n 10\n0\n 20\n0\n 10\n10\n 20\n20\n 10\n20\n 20\n0\n")).shapes.at(0).path;
  ASSERT_GT(p.verts.size(), 4u);
  EXPECT_FALSE(p.closed);
  // The quadratic Bézier of the three points (knots 0 0 0 1 1 1), within the spline tolerance.
  auto bezier = [](double t) { return Vec2{(1 - t) * (1 - t) * 0 + 2 * t * (1 - t) * 10 + t * t * 20, 2 * t * (1 - t) * 20}; };
  for (const PathVertex& v : p.verts) {
    double best = 1e9;
    // The curve moves at most 44.7 units per unit of t, so the samples lie no more than about
    // 0.0023 apart. That adds very little to the distance, and the limit leaves 0.001 beyond the
    // tolerance of 0.01.
    for (int k = 0; k <= 20000; ++k) best = std::min(best, dist(v.p, bezier(k / 20000.0)));
    EXPECT_LE(best, 0.011);
  }
  NurbsCurve c;
  c.ctrl = {{0, 0}, {10, 20}, {20, 0}};
  c.degree = 2;
  c.knots = {0, 0, 0, 1, 1, 1};
  // The parameter 1.0 sits on the last knot, where no span starts, and must still give the end
  // point.
  for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) expectNearVec(evalNurbs(c, t), bezier(t), 1e-12);
}

TEST(DxfReader, RationalSplineEvaluation) {
  // A quarter of the unit circle as a rational quadratic: every point at radius 1.
  NurbsCurve c;
  c.ctrl = {{1, 0}, {1, 1}, {0, 1}};
  // The middle weight is the cosine of 45 degrees, which makes the curve an exact arc. Unweighted,
  // the point at t = 0.5 would be (0.75, 0.75), at radius 1.06.
  c.weights = {1, std::sqrt(0.5), 1};
  c.knots = {0, 0, 0, 1, 1, 1};
  c.degree = 2;
  for (int k = 0; k <= 10; ++k) EXPECT_NEAR(length(evalNurbs(c, k / 10.0)), 1.0, 1e-12);
  DxfPointBudget budget;
  Polyline flat = flattenNurbs(c, 0.001, budget);
  for (size_t i = 0; i + 1 < flat.size(); ++i) {
    // A chord of a circle is farthest from its arc at the middle, so the gap there is the whole
    // flattening error; the limit is the tolerance of 0.001 with 0.0001 to spare.
    Vec2 mid = (flat[i] + flat[i + 1]) * 0.5;
    EXPECT_LE(1 - length(mid), 0.0011);
  }
  // Unsorted knots from a damaged file still give a span inside the curve.
  NurbsCurve bad{{{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}, {0, 5, 1, 0.5, 3, 0.1, 2, 1}, 3};
  for (double t : {-1.0, 0.2, 0.7, 4.0}) {
    // Four control points of degree 3 have one usable span, index 3. Another index would reach for
    // control points outside the list, so even parameters beyond the knots must give 3.
    size_t s = findKnotSpan(bad, t);
    EXPECT_GE(s, 3u);
    EXPECT_LE(s, 3u);
  }
}

TEST(DxfReader, FitPointSplinePassesThroughItsPoints) {
  std::vector<Vec2> pts{{0, 0}, {10, 5}, {20, -3}, {30, 8}, {0, 0}};
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    Path p = fitPointSpline(pts, closed);
    EXPECT_EQ(p.closed, closed);
    // The last point repeats the first, so a closed path keeps four vertices and returns to the
    // start by its closing segment; an open one keeps all five.
    ASSERT_EQ(p.verts.size(), closed ? 4u : 5u);
    for (size_t i = 0; i < p.verts.size(); ++i) {
      expectNearVec(p.verts[i].p, pts[i], 0);
      // The last vertex of an open path starts no segment, so its kind is not checked.
      if (i + 1 < p.verts.size() || closed) {
        EXPECT_EQ(p.verts[i].kind, SegmentKind::bezier);
      }
    }
    // The tangent at an inner point is parallel to its neighbours' chord.
    expectNearVec(p.verts[1].c1 - p.verts[1].p, (pts[2] - pts[0]) / 6.0, 1e-12);
    // Closed, the point before the first is the last one given (here the first again).
    expectNearVec(p.verts[0].c1, pts[0] + (pts[1] - pts.back()) / 6.0, 1e-12);
    // This handle belongs to the segment arriving at the last point. Closed, the next neighbour is
    // (10, 5), so the chord from (30, 8) is (-20, -3) and the handle lies at (3.33, 0.5). Open,
    // the end stands in for its own neighbour and the handle lies at (5, 1.33).
    expectNearVec(p.verts[3].c2, pts[4] - ((closed ? pts[1] : pts[4]) - pts[3]) / 6.0, 1e-12);
  }
}

TEST(DxfReader, Layers) {
  std::string text =
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\ncut\n  0\nLAYER\n  2\n\n  0\nLAYER\n  2\n"
      "engrave\n  0\nLAYER\n  2\ncut\n  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nLAYER\n  2\nnot a table\n"
      "  0\nENDSEC\n  0\nEOF\n  0\nSECTION\n  2\nTABLES\n  0\nLAYER\n  2\nafter the end\n";
  // Names keep the order of first appearance. The empty name, the repeated cut, the LAYER among
  // the entities and the one after EOF are all left out.
  EXPECT_EQ(parseDxf(text).layers, (std::vector<std::string>{"cut", "engrave"}));
}

// Each layer name is looked up once, not compared with every earlier one: 300,000 layers with long
// names that differ only at their ends, every one listed twice, read in one pass (compared pairwise
// they would take some 10^13 byte comparisons and never finish).
TEST(DxfReader, ManyLayersReadInOnePass) {
  const size_t count = 300'000;
  const std::string prefix(200, 'L');
  std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n";
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < count; ++i) text += "  0\nLAYER\n  2\n" + prefix + std::to_string(i) + "\n";
  text += "  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n";
  const std::vector<std::string> layers = parseDxf(text).layers;
  // The second round lists the same names again, so the count must not grow.
  ASSERT_EQ(layers.size(), count);
  // A sample of 31 names spread over the list is enough to show the order; the last name is
  // checked on its own.
  for (size_t i = 0; i < count; i += 9973) EXPECT_EQ(layers[i], prefix + std::to_string(i));
  EXPECT_EQ(layers.back(), prefix + std::to_string(count - 1));
}

TEST(DxfReader, ValueConversion) {
  struct Case {
    const char* text;
    double number;
    int32_t integer;
  };
  // The whole text must be a finite number, so "3,5" gives 0 and not 3. Integers are cut toward
  // zero, 12.75 to 12 and -3.9 to -3, and a value beyond 32 bits gives 0 rather than the nearest
  // limit.
  for (Case c : {Case{"12", 12, 12}, Case{"12.75", 12.75, 12}, Case{"-3.9", -3.9, -3}, Case{"+5", 5, 5},
                 Case{"1e3", 1000, 1000}, Case{"abc", 0, 0}, Case{"", 0, 0}, Case{"nan", 0, 0}, Case{"-inf", 0, 0},
                 Case{"infinity", 0, 0}, Case{"1e999", 0, 0}, Case{"1e20", 1e20, 0}, Case{"3,5", 0, 0},
                 Case{"2147483648", 2147483648.0, 0}, Case{"-2147483648", -2147483648.0, INT32_MIN}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dxfNumber(c.text), c.number);
    EXPECT_EQ(dxfInteger(c.text), c.integer);
  }
  // In a drawing: a coordinate that is no number reads as 0.
  Path p = parseDxf(dxfEntities("  0\nLINE\n 10\nnan\n 20\ninf\n 11\n1e400\n 21\n7\n")).shapes.at(0).path;
  expectNearVec(p.verts[0].p, {0, 0}, 0);
  expectNearVec(p.verts[1].p, {0, 7}, 0);
}

TEST(DxfReader, PairsAndTrimming) {
  // Byte order mark, spaces, tabs, the vertical tab and the CR must all go from around codes and
  // values. The input ends with a code 0 whose value is an empty line, which still counts as a
  // pair.
  std::vector<DxfPair> pairs = readDxfPairs("\xEF\xBB\xBF  0 \r\n\tSECTION \x0b\r\n2\r\nX\r\n 99999999999\n0\n\n");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].code, 0);
  EXPECT_EQ(pairs[0].value, "SECTION");
  EXPECT_EQ(pairs[1].code, 2);
  // A code beyond 32 bits is no code: that line alone is skipped.
  EXPECT_EQ(pairs[2].code, 0);
  EXPECT_EQ(pairs[2].value, "");
  EXPECT_TRUE(readDxfPairs("").empty());
  // A code with no value line after it makes no pair.
  EXPECT_TRUE(readDxfPairs("0\n").empty());
}

TEST(DxfReader, NotADxfFile) {
  // The inner handler checks the message and throws the error on, so that the outer check can
  // still see its type.
  EXPECT_THROW(
      {
        try {
          readDxfPaths("just some words\n");
        } catch (const ValueError& e) {
          EXPECT_STREQ(e.what(), "DXF: not a DXF file");
          throw;
        }
      },
      ValueError);
  // Text without a single group is refused by readDxfPaths only; parseDxf just returns an empty
  // drawing.
  EXPECT_TRUE(parseDxf("just some words\n").shapes.empty());
  // Groups but nothing drawable: an empty list, for the callers' own message.
  EXPECT_TRUE(readDxfPaths(dxfEntities("  0\nTEXT\n  1\nhello\n")).empty());
  EXPECT_EQ(readDxfShapes(dxfFixture("r12_entities.dxf")).size(), 6u);
  EXPECT_ANY_THROW(readDxfShapes(testsupport::scratchPath("missing.dxf")));
  EXPECT_ANY_THROW(readDxfFile(testsupport::scratchPath("missing.dxf")));
}

// Hostile drawings: each ends with a result of its own, quickly and within memory.
TEST(DxfReader, HostileDrawings) {
  // A degree no drawing needs: no shape, and no work of a thousand squared per point.
  std::string high = "  0\nSPLINE\n 71\n1000\n";
  for (int i = 0; i < 2000; ++i) high += " 10\n" + std::to_string(i) + "\n 20\n" + std::to_string(i % 2) + "\n";
  // 2000 points would be enough for degree 1000, so it is the degree itself that is refused.
  EXPECT_TRUE(parseDxf(dxfEntities(high)).shapes.empty());
  // Degree 32 is still drawn.
  std::string d32 = "  0\nSPLINE\n 71\n32\n";
  for (int i = 0; i < 40; ++i) d32 += " 10\n" + std::to_string(i) + "\n 20\n" + std::to_string(i % 2) + "\n";
  EXPECT_EQ(parseDxf(dxfEntities(d32)).shapes.size(), 1u);

  // A million zig-zag control points: one long curve.
  std::string zig = "  0\nSPLINE\n 71\n3\n";
  // A point takes at most 17 bytes here, so the text grows to its full size without being copied
  // to a larger buffer.
  zig.reserve(24'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    zig += " 10\n";
    zig += std::to_string(i);
    zig += "\n 20\n";
    zig += (i % 2) ? "1\n" : "0\n";
  }
  DxfDrawing z = parseDxf(dxfEntities(zig));
  ASSERT_EQ(z.shapes.size(), 1u);
  // The curve needs more vertices than it has control points, yet must stay within the limit for
  // the whole drawing.
  EXPECT_GT(z.shapes[0].path.verts.size(), 1'000'000u);
  EXPECT_LE(z.shapes[0].path.verts.size(), kDxfMaxPoints);

  // Ten megabytes of "0" lines: five million groups of code 0, all entities named "0".
  std::string zeros;
  zeros.reserve(10'000'000);
  while (zeros.size() < 10'000'000) zeros += "0\n";
  DxfDrawing zd = parseDxf(zeros);
  EXPECT_TRUE(zd.shapes.empty());
  // The zeros do form groups, so this is an empty list and not the "not a DXF file" error.
  EXPECT_TRUE(readDxfPaths(zeros).empty());
}

TEST(DxfReader, PointBudget) {
  std::string text = dxfEntities("  0\nLWPOLYLINE\n 10\n0\n 20\n0\n 10\n1\n 20\n0\n 10\n1\n 20\n1\n"
                              "  0\nSPLINE\n 10\n0\n 20\n0\n 10\n10\n 20\n50\n 10\n20\n 20\n0\n");
  size_t pairs = 0;
  DxfDrawing all = parseDxfBudget(text, kDxfMaxPoints, &pairs);
  ASSERT_EQ(all.shapes.size(), 2u);
  size_t needed = all.shapes[0].path.verts.size() + all.shapes[1].path.verts.size();
  // A budget of exactly the vertices the drawing needs must be enough; the loop below shows that
  // one less is not.
  EXPECT_EQ(parseDxfBudget(text, needed, nullptr).shapes.size(), 2u);
  // With 4 the three polyline vertices still fit and the spline runs out; with 2 the polyline
  // already does. Both must end in the same error, not in a shortened drawing.
  for (size_t budget : {needed - 1, size_t{4}, size_t{2}}) {
    SCOPED_TRACE(budget);
    try {
      parseDxfBudget(text, budget, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "DXF: the drawing has too many points to import");
    }
  }
}

}  // namespace
}  // namespace mirsel
