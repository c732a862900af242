// The LightBurn writer: the exact text of a project (data/lbrn2/writer_expected.lbrn2, checked line
// by line against the format's rules), what xmllint, python3's xml.etree and Pillow make of it,
// and the way back through our own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/errors.h"
#include "codecs/png.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/lbrn2writer.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The writer is driven with hand-built layers, and its text is judged three ways: against a stored
// file, by outside XML and image tools, and by reading it back with importLbrn2. These two layers
// feed the first three tests, so a value changed here also changes the stored file and the values
// those tests spell out. The first is a scan with one cut sub-layer and straight paths, the second
// an image layer with arcs. Later tests build small layers of their own for empty projects,
// refused points, the thumbnail and arc accuracy.
std::vector<LbExportLayer> sampleLayers() {
  LbExportLayer a;
  a.cut.index = 2;
  // Holds the characters that XML must escape inside an attribute, so a missed escape breaks the
  // parse or changes the name read back.
  a.cut.name = "A&B \"x\" <y>";
  a.cut.kind = LbCutKind::scan;
  // The file holds a sixtieth of this: 1200 is written as 20, and the reader turns it back into
  // 1200.
  a.cut.speed = 1200;
  a.cut.maxPower = 40;
  a.cut.minPower = 10;
  a.cut.numPasses = 2;
  a.cut.interval = 0.1;
  a.cut.angle = 45;
  a.cut.crossHatch = true;
  a.cut.bidir = false;
  a.cut.zOffset = -0.5;
  a.cut.wobbleEnable = true;
  a.cut.wobbleStep = 0.2;
  a.cut.wobbleSize = 1;
  a.cut.doOutput = false;
  a.cut.priority = 3;
  a.cut.tabsEnabled = true;  // not a cut: no tab lines
  a.cut.floodFill = true;
  a.cut.rampLength = 2;
  a.cut.rampOuter = true;
  a.cut.angleIncrement = 5;
  a.cut.scanOpt = "a&b";
  LbCutSetting sub;
  sub.kind = LbCutKind::cut;
  sub.speed = 600;
  sub.perforate = true;
  sub.perfLen = 2;
  sub.perfSkip = 3;
  sub.tabsEnabled = true;
  // Zero does not survive the trip: it is written as 1, and the read-back test expects 1.
  sub.tabCount = 0;
  sub.tabCountMax = 4;
  sub.tabCutPower = 10;
  sub.skipInnerTabs = true;
  sub.subLayers.push_back(LbCutSetting{});  // a sub-layer's own sub-layers are not written
  a.cut.subLayers.push_back(sub);
  a.paths.push_back(pathFromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
  // A single point has no segment to draw and gives no shape, so the five paths of the two layers
  // come back as four shapes.
  a.paths.push_back(pathFromPoints({{3, 3}}, false));
  a.paths.push_back(pathFromPoints({{0, 0}, {1.5, -2}}, false));
  // Both points lie on the square's edges and come back with the square. The line comes back
  // without tabs, so this list may be shorter than the list of paths.
  a.tabs.push_back({{5, 0}, {10, 5}});

  LbExportLayer b;
  b.cut.index = 30;
  b.cut.name = "T1";
  b.cut.kind = LbCutKind::image;
  b.cut.speed = 600;
  // An image layer does not write this text: one test searches the output for it, and another
  // expects it to read back empty.
  b.cut.scanOpt = "kept out";
  b.paths.push_back(circlePath(20, 20, 5));
  Path half = newPath(false);
  moveTo(half, 0, 0);
  // The bulge is the tangent of a quarter of the swept angle: tan(180° / 4) = 1. From (0, 0) to
  // (10, 0) that gives centre (5, 0) and radius 5, which the read-back test relies on.
  arcTo(half, 10, 0, 1.0);  // half a turn
  b.paths.push_back(half);
  return {a, b};
}

// The text with the thumbnail's Base64 taken out; the picture is checked on its own.
std::string withoutThumbnail(std::string text, std::string* source = nullptr) {
  const std::string key = "<Thumbnail Source=\"";
  size_t at = text.find(key);
  // Without a thumbnail the text comes back unchanged and the caller's source string is left as it
  // was.
  if (at == std::string::npos) return text;
  at += key.size();
  // Base64 never contains a double quote, so the next one closes the attribute.
  size_t end = text.find('"', at);
  // Must be copied out before the replacement below removes it from the text.
  if (source) *source = text.substr(at, end - at);
  return text.replace(at, end - at, "...");
}

TEST(Lbrn2Writer, ExactText) {
  std::string text = writeLbrn2(sampleLayers(), defaultLbOptimize());
  std::string expected = testsupport::readFile(testsupport::dataPath("lbrn2/writer_expected.lbrn2"));
  // Stops on a missing or empty expected file, which also means that the rewrite below needs a
  // file with some content to start from.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(withoutThumbnail(text), expected);
  // Setting the variable to any value stores the new text. The comparison above has run by then,
  // so a run that changes the file still fails, and the next one passes.
  if (std::getenv("MIRSEL_WRITE_EXPECTED"))
    testsupport::writeFile(testsupport::dataPath("lbrn2/writer_expected.lbrn2"), withoutThumbnail(text));
}

TEST(Lbrn2Writer, OtherReadersTakeEveryValue) {
  testsupport::ScratchDir dir("lbrn2writer");
  std::string file = dir.str("out.lbrn2");
  std::string text = writeLbrn2(sampleLayers(), defaultLbOptimize());
  ASSERT_TRUE(testsupport::writeFile(file, text));
  std::string out;
  // With --noout the tool prints only its complaints, so exit code 0 means that the text is
  // well-formed XML.
  EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", file}, out), 0) << out;
  // Every Value attribute, every attribute and every text, as python's own parser reads them.
  std::string script = dir.str("dump.py");
  // Prints one line per attribute as tag, name and value, and one per non-blank text. Source is
  // left out because the picture's Base64 would swamp a failure message.
  testsupport::writeScript(script,
                           "import sys, xml.etree.ElementTree as ET\n"
                           "for e in ET.parse(sys.argv[1]).getroot().iter():\n"
                           "    for k, v in e.attrib.items():\n"
                           "        if k != 'Source': print(e.tag, k, v)\n"
                           "    if e.text and e.text.strip(): print(e.tag, 'text', e.text)\n");
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script, file}, out), 0) << out;
  // The line feed ending each entry pins the end of the value, so 20 cannot match 200. In the
  // PrimList, four lines with the last one returning to vertex 0 show that the square is closed.
  for (const char* line :
       {"name Value A&B \"x\" <y>\n", "scanOpt Value a&b\n", "speed Value 20\n", "maxPower2 Value 40\n",
        "numPasses Value 2\n", "bidir Value 0\n", "tabCount Value 1\n", "tabCountMax Value 4\n",
        "Optimize_OverlapDist Value 0.025\n", "Optimize_WhichDirection Value 0\n", "SubLayer index 1\n",
        "Tabs text 5,0 10,5 \n", "PrimList text L0 1L1 2L2 3L3 0\n", "Notes Notes \n", "CutSetting type Image\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("kept out"), std::string::npos);
}

// Values are compared with the layers that were written, except where the writer changes or drops
// something; there the expected result is spelled out.
TEST(Lbrn2Writer, ReaderTakesBackWhatWasWritten) {
  std::vector<LbExportLayer> layers = sampleLayers();
  LbImport back = importLbrn2(writeLbrn2(layers, defaultLbOptimize()));
  // Fatal, because the references taken below index into this list.
  ASSERT_EQ(back.cutSettings.size(), 2u);
  const LbCutSetting& a = back.cutSettings[0];
  const LbCutSetting& want = layers[0].cut;
  EXPECT_EQ(a.index, 2);
  EXPECT_EQ(a.name, want.name);
  EXPECT_EQ(a.kind, want.kind);
  EXPECT_EQ(a.speed, want.speed);
  EXPECT_EQ(a.maxPower, want.maxPower);
  EXPECT_EQ(a.minPower, want.minPower);
  EXPECT_EQ(a.numPasses, want.numPasses);
  EXPECT_EQ(a.interval, want.interval);
  EXPECT_EQ(a.angle, want.angle);
  EXPECT_EQ(a.crossHatch, want.crossHatch);
  EXPECT_EQ(a.bidir, want.bidir);
  EXPECT_EQ(a.zOffset, want.zOffset);
  EXPECT_EQ(a.wobbleEnable, want.wobbleEnable);
  EXPECT_EQ(a.wobbleStep, want.wobbleStep);
  EXPECT_EQ(a.wobbleSize, want.wobbleSize);
  EXPECT_EQ(a.doOutput, want.doOutput);
  EXPECT_EQ(a.priority, want.priority);
  EXPECT_EQ(a.floodFill, want.floodFill);
  EXPECT_EQ(a.rampLength, want.rampLength);
  EXPECT_EQ(a.rampOuter, want.rampOuter);
  EXPECT_EQ(a.angleIncrement, want.angleIncrement);
  EXPECT_EQ(a.scanOpt, want.scanOpt);
  ASSERT_EQ(a.subLayers.size(), 1u);
  const LbCutSetting& sub = a.subLayers[0];
  EXPECT_EQ(sub.kind, LbCutKind::cut);
  EXPECT_EQ(sub.speed, 600);
  EXPECT_TRUE(sub.perforate);
  EXPECT_EQ(sub.perfLen, 2);
  EXPECT_EQ(sub.perfSkip, 3);
  EXPECT_TRUE(sub.tabsEnabled);
  // Written from a count of 0, which the file holds as 1.
  EXPECT_EQ(sub.tabCount, 1);
  EXPECT_EQ(sub.tabCountMax, 4);
  EXPECT_EQ(sub.tabCutPower, 10);
  EXPECT_TRUE(sub.skipInnerTabs);
  // The sample gave this sub-layer one of its own, so an empty list shows that nesting stops at
  // one level.
  EXPECT_TRUE(sub.subLayers.empty());
  EXPECT_EQ(back.cutSettings[1].kind, LbCutKind::image);
  EXPECT_EQ(back.cutSettings[1].scanOpt, "");
  EXPECT_TRUE(back.hasUIPrefs);
  EXPECT_TRUE(back.optimize.byPriority && back.optimize.allowReverse);
  EXPECT_EQ(back.optimize.overlapDist, 0.025);

  // The square, the line, the circle and the half circle: line vertices within 1e-6; arcs as
  // cubics of at most a quarter turn within 1e-4 mm of the circle.
  ASSERT_EQ(back.shapes.size(), 4u);
  const Path& square = back.shapes[0].paths.at(0);
  EXPECT_TRUE(square.closed);
  ASSERT_EQ(square.verts.size(), 4u);
  // Vertices must keep their order and starting point, since they are compared index by index.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(square.verts[i].p.x, layers[0].paths[0].verts[i].p.x, 1e-6);
    EXPECT_NEAR(square.verts[i].p.y, layers[0].paths[0].verts[i].p.y, 1e-6);
  }
  ASSERT_EQ(back.shapes[0].tabs.size(), 2u);
  EXPECT_EQ(back.shapes[0].tabs[1].x, 10);
  EXPECT_EQ(back.shapes[0].tabs[1].y, 5);
  // A shape carries the name of its layer's cut setting.
  EXPECT_EQ(back.shapes[0].name, want.name);
  EXPECT_EQ(back.shapes[1].paths.at(0).verts.at(1).p.y, -2);
  EXPECT_TRUE(back.shapes[1].tabs.empty());

  // Each arc comes back as the cubics of at most a quarter turn that arcToCubics gives, and those
  // stay within the known error of such a cubic (2.7e-4 of the radius) of the circle.
  struct {
    size_t shape;
    // Refers into layers, which must stay alive and unchanged while the table is in use.
    const Path& original;
    Vec2 centre;
    double r;
    size_t cubics;
  } arcs[] = {{2, layers[1].paths[0], {20, 20}, 5, 4}, {3, layers[1].paths[1], {5, 0}, 5, 2}};
  for (const auto& c : arcs) {
    // The expected cubics are computed afresh from the original arcs, one run per segment, and
    // joined in path order to line up with the segments read back.
    std::vector<LbCubic> want;
    for (int i = 0; i < segmentCount(c.original); ++i)
      for (const LbCubic& q : arcToCubics(c.original.verts[static_cast<size_t>(i)].p, nextPoint(c.original, i),
                                          c.original.verts[static_cast<size_t>(i)].bulge))
        want.push_back(q);
    const Path& p = back.shapes[c.shape].paths.at(0);
    // Both counts are checked before the loop indexes the two lists in step: four cubics for the
    // full circle, two for the half.
    ASSERT_EQ(static_cast<size_t>(segmentCount(p)), c.cubics);
    ASSERT_EQ(want.size(), c.cubics);
    for (int i = 0; i < segmentCount(p); ++i) {
      const PathVertex& v = p.verts[static_cast<size_t>(i)];
      ASSERT_EQ(v.kind, SegmentKind::bezier);
      const LbCubic& q = want[static_cast<size_t>(i)];
      // Compares both control points and the end of each cubic. Its start is the end of the one
      // before, so it needs no pair of its own.
      for (auto [got, exp] : {std::pair{v.c1, q.c1}, std::pair{v.c2, q.c2}, std::pair{nextPoint(p, i), q.end}}) {
        EXPECT_NEAR(got.x, exp.x, 1e-4) << c.shape << " " << i;
        EXPECT_NEAR(got.y, exp.y, 1e-4) << c.shape << " " << i;
      }
      for (double t = 0; t <= 1; t += 0.05) {
        Vec2 pt = pointAt(p, i, t);
        // For radius 5 the allowance is 2.8e-4 * 5 = 0.0014 mm, slightly above the cubic's own
        // error to leave room for the rounding of written coordinates.
        EXPECT_NEAR(std::hypot(pt.x - c.centre.x, pt.y - c.centre.y), c.r, 2.8e-4 * c.r) << c.shape << " " << i;
      }
    }
    EXPECT_EQ(back.shapes[c.shape].name, "T1");
  }
}

// Covers the edges of the input: no layers, a layer with nothing to draw, and coordinates that are
// not finite.
TEST(Lbrn2Writer, EmptyProjectsAndRefusedPoints) {
  std::string empty = writeLbrn2({}, LbOptimize{});
  EXPECT_EQ(empty.find("<CutSetting"), std::string::npos);
  EXPECT_EQ(empty.find("<Shape"), std::string::npos);
  EXPECT_NE(empty.find("<UIPrefs>"), std::string::npos);
  EXPECT_NE(empty.find("<Notes ShowOnLoad=\"0\" Notes=\"\"/>"), std::string::npos);
  std::string source;
  withoutThumbnail(empty, &source);
  Image white = decodePng(base64Decode(source));
  ASSERT_EQ(white->width, 256);
  // With nothing to draw the thumbnail is still a real picture, with every byte at 255.
  for (uint8_t byte : white->data) ASSERT_EQ(byte, 255);

  // A layer of single points is written as its cut setting only.
  LbExportLayer dots;
  dots.cut.index = 0;
  dots.paths.push_back(pathFromPoints({{1, 1}}, true));
  std::string text = writeLbrn2({dots}, LbOptimize{});
  EXPECT_NE(text.find("<CutSetting type=\"Cut\">"), std::string::npos);
  EXPECT_EQ(text.find("<Shape"), std::string::npos);

  const double nan = std::nan("");
  // Each case spoils one place only: NaN in x, infinity in y, then NaN in a tab on a sound path.
  // The last one passes only if tabs are checked as well as vertices.
  struct {
    Vec2 point;
    Vec2 tab;
  } bad[] = {{{nan, 0}, {0, 0}}, {{0, INFINITY}, {0, 0}}, {{0, 0}, {nan, 1}}};
  for (const auto& c : bad) {
    LbExportLayer l;
    l.cut.index = 0;
    // The first point is valid, so checking only the start of a path would not be enough.
    l.paths.push_back(pathFromPoints({{0, 0}, c.point}, false));
    l.tabs.push_back({c.tab});
    try {
      writeLbrn2({l}, LbOptimize{});
      // Reached only if nothing was thrown. An exception of another type leaves the handler below
      // unused and fails the test.
      ADD_FAILURE() << "written";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "LightBurn: a point of the drawing is not a number");
    }
  }
}

TEST(Lbrn2Writer, ThumbnailOfALine) {
  LbExportLayer l;
  l.cut.index = 0;
  // The line is 200 mm wide with no height, so the scale has to come from the width alone and the
  // line is centred vertically.
  l.paths.push_back(pathFromPoints({{-50, 7}, {150, 7}}, false));
  std::string source;
  withoutThumbnail(writeLbrn2({l}, LbOptimize{}), &source);
  testsupport::ScratchDir dir("lbrn2thumb");
  // The script prints the size, the range of dark columns, the dark rows and a flag. The flag
  // allows at most 4 * 256 = 1024 pixels that are neither dark nor pure white, such as soft edges
  // of the line.
  std::string script = dir.str("thumb.py");
  // Pillow decodes the picture from python's own Base64 decoder; it must encode back to our text.
  testsupport::writeScript(script,
                           "import sys, base64, io\nfrom PIL import Image\n"
                           "text = open(sys.argv[1]).read()\n"
                           "raw = base64.b64decode(text, validate=True)\n"
                           "assert base64.b64encode(raw).decode() == text\n"
                           "im = Image.open(io.BytesIO(raw)).convert('RGB')\n"
                           "w, h = im.size\n"
                           "px = im.load()\n"
                           "dark = [(x, y) for y in range(h) for x in range(w) if px[x, y][0] < 128]\n"
                           "xs = [p[0] for p in dark]; ys = sorted(set(p[1] for p in dark))\n"
                           "white = sum(1 for y in range(h) for x in range(w) if px[x, y] == (255, 255, 255))\n"
                           "print(w, h, min(xs), max(xs), ys, white + len(set(dark)) >= w * h - 4 * w)\n");
  std::string sourceFile = dir.str("source.txt");
  ASSERT_TRUE(testsupport::writeFile(sourceFile, source));
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script, sourceFile}, out), 0) << out;
  // 256 wide, 4 % free on either side: the line spans columns 10 to 245, on the middle rows.
  EXPECT_EQ(out, "256 256 10 245 [127, 128] True\n");
}

// A circle of radius 120 mm is written as cubics that keep within 0.01 mm of it (one cubic per
// quarter strays 0.033 mm); a small one keeps one cubic per quarter.
TEST(Lbrn2Writer, LargeArcsStayWithinTheTolerance) {
  // A quarter-turn cubic strays about 2.7e-4 of the radius, so it breaks the 0.01 mm limit from a
  // radius of roughly 37 mm. The first two radii need more cubics; 5 mm strays only about 0.0014
  // mm.
  for (double r : {120.0, 2000.0, 5.0}) {
    SCOPED_TRACE(r);
    LbExportLayer layer;
    layer.cut.index = 0;
    layer.paths = {circlePath(10, -20, r)};
    LbImport back = importLbrn2(writeLbrn2({layer}, defaultLbOptimize()));
    ASSERT_EQ(back.shapes.size(), 1u);
    const Path& p = back.shapes[0].paths.at(0);
    double worst = 0;
    for (int i = 0; i < segmentCount(p); ++i) {
      const PathVertex& v = p.verts[static_cast<size_t>(i)];
      ASSERT_EQ(v.kind, SegmentKind::bezier);
      // Counting in whole steps reaches t = 1 exactly, so both ends of each cubic are measured.
      for (int k = 0; k <= 200; ++k) {
        const double t = k / 200.0, u = 1 - t;
        // The cubic is evaluated here from its four points, independently of pointAt. For the last
        // segment of the closed path, nextPoint gives the first vertex.
        const Vec2 q = v.p * (u * u * u) + v.c1 * (3 * u * u * t) + v.c2 * (3 * u * t * t) + nextPoint(p, i) * (t * t * t);
        worst = std::max(worst, std::fabs(dist(q, {10, -20}) - r));
      }
    }
    EXPECT_LE(worst, 0.01);
    // Guards the other direction: splitting every arc finely would meet the tolerance too, but
    // would bloat small circles.
    if (r == 5.0) {
      EXPECT_EQ(segmentCount(p), 4);
    }
  }
}

}  // namespace
}  // namespace mirsel
