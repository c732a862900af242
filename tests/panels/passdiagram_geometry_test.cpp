// The pass diagram's geometry (depth scale, material bottom, groove half-widths, bands, lines, the
// cutter's outline and the label places) against /usr/bin/python3 working out the same rules.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "panels/passdiagramgeometry.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Compares the panels' diagram functions with values the oracle script computes from the same
// inputs, then checks two rules against fixed numbers. In the oracle test one table of cases is
// written out as a line of text per case, sent in a single run, and read back as a map from dotted
// keys to numbers. Each case is then turned into a PassInfo and its geometry looked up under those
// keys, so the order of fields in the question and the spelling of the keys must match the script.
// Numbers are written in the shortest form that reads back as the same double, so rounding in the
// text cannot use up the 1e-9 tolerance.
std::string passNum(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Lengths are in mm, except rect; diameter and angle are the full values, halved only when the
// question is written.
struct PassesGeometryCase {
  std::string name;
  double scale;
  Rect rect;
  double start, cut, thickness;
  ToolKind kind;
  double diameter, angle, tip;
  std::vector<double> depths;
  double cutterDepth;
};

PassInfo passesCaseInfo(const PassesGeometryCase& c) {
  PassInfo info;
  info.applicable = true;
  info.startDepth = c.start;
  info.cutDepth = c.cut;
  info.tool = newTool("cutter", c.kind, c.diameter);
  info.tool->includedAngle = c.angle;
  info.tool->tipDiameter = c.tip;
  return info;
}

TEST(PassesGeometry, MatchesTheOracleForVAndFlatCuttersAtTwoScales) {
  // The script and passLabelTops must get the same font size, or the label places would differ.
  const double font = 11;
  std::vector<PassesGeometryCase> cases;
  for (double s : {1.0, 1.5}) {
    // Names go into a space-separated line and become key prefixes, so the tag has no space or
    // dot.
    const std::string tag = s == 1 ? "s1" : "s15";
    const Rect r{40 * s, 60 * s, 330 * s, 430 * s};
    cases.push_back({"vbit" + tag, s, r, 0, 6, 20, ToolKind::vBit, 12, 60, 0.2, {2, 4, 6}, 4});
    cases.push_back({"vdeep" + tag, s, r, 1, 18, 20, ToolKind::vBit, 6.35, 90, 0, {5, 10, 14, 18}, 18});
    cases.push_back({"flat" + tag, s, r, 0.5, 12, 20, ToolKind::endMill, 6, 0, 0, {3.5, 6.5, 9.5, 11, 12}, 6.5});
    // Passes at 1 and 1.05 mm lie almost on top of each other, which tests label places where the
    // lines crowd.
    cases.push_back({"tinyflat" + tag, s, r, 0, 3, 40, ToolKind::endMill, 0.5, 0, 0, {1, 1.05, 3}, 3});
  }
  std::string question;
  for (const PassesGeometryCase& c : cases) {
    const bool vee = c.kind == ToolKind::vBit;
    // The 12 mm, 60 degree V cutter goes out as 6 and 30, but its tip stays a whole diameter.
    question += c.name + " " + passNum(c.scale) + " " + passNum(c.rect.x) + " " + passNum(c.rect.y) + " " +
                passNum(c.rect.w) + " " + passNum(c.rect.h) + " " + passNum(c.start) + " " + passNum(c.cut) + " " +
                passNum(c.thickness) + " " + (vee ? "1" : "0") + " " + passNum(c.diameter / 2) + " " +
                passNum(c.angle / 2) + " " + passNum(c.tip) + " " + passNum(c.cutterDepth) + " " + passNum(font);
    // The depths come last because their number varies by case.
    for (double d : c.depths) question += " " + passNum(d);
    question += "\n";
  }
  const std::map<std::string, double> want = testsupport::askOracle(
      std::string(MIRSEL_TEST_DATA) + "/pass_diagram.py", "geometry", question, "pass_diagram");
  ASSERT_FALSE(want.empty());
  auto expect = [&](const std::string& key, double got) {
    // A missing key ends only this lambda call, before at() could throw; the other checks still
    // run.
    ASSERT_TRUE(want.count(key)) << key;
    EXPECT_NEAR(got, want.at(key), 1e-9) << key;
  };
  for (const PassesGeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PassDiagramGeometry g = passDiagramGeometry(passesCaseInfo(c), c.thickness, c.rect, c.scale);
    EXPECT_EQ(g.vee, c.kind == ToolKind::vBit);
    expect(c.name + ".range", g.range);
    expect(c.name + ".showBottom", g.showBottom ? 1 : 0);
    expect(c.name + ".p", g.p);
    const std::vector<double> tops = passLabelTops(g, c.depths, font);
    for (size_t i = 0; i < c.depths.size(); ++i) {
      const std::string k = c.name + "." ;
      const std::string n = std::to_string(i);
      expect(k + "y." + n, diagramY(g, c.depths[i]));
      expect(k + "hw." + n, diagramHalfWidth(g, c.depths[i]));
      // A band starts at the pass above, or at the start depth for the first.
      const auto band = passBand(g, i == 0 ? c.start : c.depths[i - 1], c.depths[i]);
      for (size_t corner = 0; corner < 4; ++corner) {
        expect(k + "band." + n + "." + std::to_string(corner) + ".x", band[corner].x);
        expect(k + "band." + n + "." + std::to_string(corner) + ".y", band[corner].y);
      }
      const PassLineGeometry line = passLine(g, c.depths[i]);
      // Same key as diagramY above, so both functions must agree on one height.
      expect(k + "y." + n, line.y);
      expect(k + "line." + n + ".x0", line.x0);
      expect(k + "line." + n + ".x1", line.x1);
      expect(k + "label." + n, tops[i]);
    }
    const std::vector<Vec2> cutter = cutterOutline(g, c.cutterDepth);
    // Also guards the corner loop, whose keys exist only for the expected outline.
    ASSERT_EQ(cutter.size(), c.kind == ToolKind::vBit ? 6u : 4u);
    for (size_t corner = 0; corner < cutter.size(); ++corner) {
      expect(c.name + ".cutter." + std::to_string(corner) + ".x", cutter[corner].x);
      expect(c.name + ".cutter." + std::to_string(corner) + ".y", cutter[corner].y);
    }
  }
}

TEST(PassesGeometry, MaterialBottomShownOnlyNearTheCut) {
  struct Case {
    double cut, thickness;
    bool shown;
    double range;
  };
  // 20 mm stock: an 18 mm cut shows the bottom (range 1.08 x 20); a 5 mm cut does not (20 > 7.8).
  const std::vector<Case> cases = {{18, 20, true, 21.6}, {5, 20, false, 6}, {20, 20, true, 23.6}, {21, 20, false, 24.78}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    PassInfo info;
    info.cutDepth = c.cut;
    const PassDiagramGeometry g = passDiagramGeometry(info, c.thickness, {0, 0, 330, 430}, 1);
    EXPECT_EQ(g.showBottom, c.shown);
    EXPECT_NEAR(g.range, c.range, 1e-9);
  }
}

TEST(PassesGeometry, PointerDepthSnapsUnlessFine) {
  PassInfo info;
  info.cutDepth = 10;
  const PassDiagramGeometry g = passDiagramGeometry(info, 0, {0, 0, 330, 430}, 1);
  // Going through diagramY makes this a round trip, free of pixel numbers.
  const double y = diagramY(g, 3.2371);
  EXPECT_NEAR(diagramPointerDepth(g, y, false, false), 3.2, 1e-9);
  // 3.2371 / 0.127 is about 25.49, so it snaps down to 25 steps, 3.175 mm.
  EXPECT_NEAR(diagramPointerDepth(g, y, true, false), 0.127 * 25, 1e-9);
  EXPECT_NEAR(diagramPointerDepth(g, y, false, true), 3.2371, 1e-9);
}

}  // namespace
}  // namespace mirsel
