// Touch-plate probing text, checked line by line against worked set-ups.
#include "post/probing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mirsel {
namespace {

using ::testing::ElementsAre;

// Checks the text that probingGcode writes for a touch plate by comparing whole programs or picked
// lines with values worked out by hand. The small builders below give a plate setup and a stock
// block; each test changes the fields it is about, generates the program and strips the two
// leading comment lines when it compares the rest in order. The later tests cover the helpers
// around the generator, such as the setup after a tool change and the probed corner's position,
// and finally the place of the probing text in a complete posted program.
ProbeSetup plate(bool x, bool y, bool z, ProbeCorner corner = ProbeCorner::frontLeft) {
  ProbeSetup s;
  s.probeAtStart = true;
  s.probeX = x;
  s.probeY = y;
  s.probeZ = z;
  s.probeCorner = corner;
  s.probePlateX = 5;
  s.probePlateY = 5;
  s.probePlateZ = 10;
  s.probeFeed = 100;
  s.probeDistance = 25;
  return s;
}

// With the default origins the front left corner is the job's X0 Y0, so probing there needs no
// closing origin line. Tests at other corners, or with a shifted origin, do get one.
GcodeJob stock() {
  GcodeJob job;
  job.xLength = 300;
  job.yLength = 200;
  job.zLength = 18;
  job.zZeroTop = true;
  return job;
}

// Drops the two comments that open a probing program, the summary and the start position. The
// input must hold at least two lines, since the iterator is advanced without a check.
std::vector<std::string> body(const std::vector<std::string>& lines) {
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

TEST(Probing, CornerXYZFrontLeft) {
  std::vector<std::string> lines = probingGcode(plate(true, true, true), 6, stock(), false);
  // ASSERT rather than EXPECT, so that a short result ends the test before the indexing and body()
  // below read past its end.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "(Probe XYZ: touch plate on the front left corner of the stock, tool diameter 6.000 mm)");
  EXPECT_EQ(lines[1], "(Start with the tool a few mm above the plate's outer corner)");
  // With a 6 mm tool the radius is 3, so touching a 5 mm lip from the left puts the tool centre at
  // X-8. The plate is 10 mm thick: its top is set as Z10, the retract goes 5 above it to Z15, and
  // the side probes run 6 below it at Z4. Z comes first because these later heights count from the
  // plate's top.
  EXPECT_THAT(
      body(lines),
      ElementsAre("G90", "G21", "G10 P0 L20 X0 Y0 Z0 (zero the current position)",
                  "G0 X22.5 Y22.5 (over the plate)", "G38.2 Z-25 F100 (probe Z)", "G4 P0.4",
                  "G10 P0 L20 Z10 (the plate's top)", "G0 Z15 (retract)", "G0 X-20 Y10 (beside the X lip)",
                  "G0 Z4 (down next to the plate)", "G38.2 X25 F100 (probe X)", "G4 P0.4",
                  "G10 P0 L20 X-8 (the lip plus the tool radius)", "G0 X-10", "G0 Z15 (retract)",
                  "G0 X15 Y-20 (in front of the Y lip)", "G0 Z4 (down next to the plate)",
                  "G38.2 Y25 F100 (probe Y)", "G4 P0.4", "G10 P0 L20 Y-8 (the lip plus the tool radius)",
                  "G0 Y-10", "G0 Z15 (retract)", "G0 X0 Y0 (over the corner of the stock)",
                  "(Probe done: remove the plate and its clip, then resume)", "M0"));
}

// At the back right the lips are met from outside while moving towards negative X and Y, so every
// sign flips and the touch position becomes X8.
TEST(Probing, BackRightCornerSetsTheOrigin) {
  std::vector<std::string> lines = probingGcode(plate(true, true, true, ProbeCorner::backRight), 6, stock(), false);
  EXPECT_THAT(lines, ::testing::Contains("G0 X-22.5 Y-22.5 (over the plate)"));
  EXPECT_THAT(lines, ::testing::Contains("G38.2 X-25 F100 (probe X)"));
  EXPECT_THAT(lines, ::testing::Contains("G10 P0 L20 X8 (the lip plus the tool radius)"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 4], "G0 X0 Y0 (over the corner of the stock)");
  // The corner was zeroed while probing, but in the job's coordinates it lies at the stock's full
  // length and width. The tool already stands over it, so G10 only renames that position and
  // nothing moves.
  EXPECT_EQ(lines[lines.size() - 3], "G10 P0 L20 X300 Y200 (the job's origin)");
}

TEST(Probing, ZOnlyOnTheBed) {
  ProbeSetup s = plate(false, false, true);
  s.zOnBed = true;
  GcodeJob job = stock();
  // Z zero is now the underside of the stock, level with the bed the plate lies on. The plate's
  // top is therefore Z10, and the retract must clear the stock: 18 thick plus 5 gives Z23.
  job.zZeroTop = false;
  std::vector<std::string> lines = probingGcode(s, 6, job, false);
  EXPECT_EQ(lines[0], "(Probe Z: touch plate flat on the bed beside the stock, tool diameter 6.000 mm)");
  EXPECT_EQ(lines[1],
            "(Start with the tool a few mm above the plate, laid flat on the bed beside the stock)");
  EXPECT_THAT(body(lines), ElementsAre("G90", "G21", "G10 P0 L20 Z0 (zero the current position)",
                                       "G38.2 Z-25 F100 (probe Z)", "G4 P0.4",
                                       "G10 P0 L20 Z10 (the plate's top, on the bed)",
                                       "G0 Z23 (retract over the stock's top)",
                                       "(Probe done: remove the plate and its clip, then resume)", "M0"));
}

TEST(Probing, OneLipWithZMovesTheOtherAxisRelatively) {
  std::vector<std::string> lines = probingGcode(plate(true, false, true, ProbeCorner::backLeft), 6, stock(), false);
  // Y has no probed zero here, so it may only move by relative steps, each wrapped in G91 and G90
  // so that the moves after it are absolute again. The steps -22.5, 12.5 and 10 add up to zero,
  // which leaves Y where the operator started.
  EXPECT_THAT(
      body(lines),
      ElementsAre(
          "G90", "G21", "G10 P0 L20 X0 Z0 (zero the current position)", "G0 X22.5 (over the plate)", "G91",
          "G0 Y-22.5 (Y moves relative: its zero is left alone)", "G90", "G38.2 Z-25 F100 (probe Z)",
          "G4 P0.4", "G10 P0 L20 Z10 (the plate's top)", "G0 Z15 (retract)", "G0 X-20 (beside the X lip)",
          "G91", "G0 Y12.5 (Y moves relative: its zero is left alone)", "G90",
          "G0 Z4 (down next to the plate)", "G38.2 X25 F100 (probe X)", "G4 P0.4",
          "G10 P0 L20 X-8 (the lip plus the tool radius)", "G0 X-10", "G0 Z15 (retract)",
          "G0 X0 (over the edge of the stock)", "G91", "G0 Y10 (Y moves relative: its zero is left alone)",
          "G90", "(Probe done: remove the plate and its clip, then resume)", "M0"));
}

TEST(Probing, XAloneBacksOffAndSetsTheOrigin) {
  GcodeJob job = stock();
  job.xOrigin = 150;  // origin at the centre line: the left edge lies at -150
  std::vector<std::string> lines = probingGcode(plate(true, false, false), 6, job, false);
  EXPECT_EQ(lines[1],
            "(Start with the tool 20 mm to the left of the plate's left edge, half way along it, its tip a "
            "few mm below "
            "the plate's top)");
  // Touching gives X-8 and the tool backs off to X-10, measured from the stock's left edge. That
  // edge is at -150 in the job, so the same position is renamed X-160.
  EXPECT_THAT(body(lines), ElementsAre("G90", "G21", "G10 P0 L20 X0 (zero the current position)",
                                       "G38.2 X25 F100 (probe X)", "G4 P0.4",
                                       "G10 P0 L20 X-8 (the lip plus the tool radius)", "G0 X-10",
                                       "G10 P0 L20 X-160 (the job's origin)",
                                       "(Probe done: remove the plate and its clip, then resume)", "M0"));
}

TEST(Probing, XYWithoutZFindsThePlateTop) {
  std::vector<std::string> lines = probingGcode(plate(true, true, false), 6, stock(), false);
  // Skips the two comments and the three setup lines. With Z left unzeroed, heights are relative
  // to the touch: up 5, then down 11, ends 6 below the plate's top, the same depth as Z4 in the
  // full XYZ probe.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 5, lines.begin() + 15),
              ElementsAre("G0 X22.5 Y22.5 (over the plate)", "G91",
                          "G38.2 Z-25 F100 (find the plate's top: Z is not zeroed)", "G4 P0.4",
                          "G0 Z5 (up off the plate)", "G90", "G0 X-20 Y10 (beside the X lip)", "G91",
                          "G0 Z-11 (down next to the plate)", "G90"));
}

TEST(Probing, CentreMarkInchAndLimits) {
  ProbeSetup s = plate(true, true, false);
  s.centreMode = CentreMode::mark;
  // The centre mark needs no plate contact: the current position is zeroed at once and no G38.2 is
  // written.
  EXPECT_THAT(body(probingGcode(s, 6, stock(), false)),
              ElementsAre("G90", "G21", "G10 P0 L20 X0 Y0 (the centre mark)",
                          "(Probe done: remove the plate and its clip, then resume)", "M0"));
  EXPECT_EQ(
      probePlacementText(s),
      "with its tip just above the centre mark of the stock (where lines drawn corner to corner cross)");

  // Lengths and feed are divided by 25.4 on output, while the summary comment stays in mm. The 25
  // mm probe distance becomes 0.984 and the feed of 100 becomes 3.937; the lip plus radius, 5 +
  // 3.175 = 8.175 mm, becomes 0.322.
  std::vector<std::string> inch = probingGcode(plate(true, true, true), 6.35, stock(), true);
  EXPECT_EQ(inch[0],
            "(Probe XYZ: touch plate on the front left corner of the stock, tool diameter 6.350 mm)");
  EXPECT_EQ(inch[3], "G20");
  EXPECT_EQ(inch[5], "G0 X0.886 Y0.886 (over the plate)");
  EXPECT_EQ(inch[6], "G38.2 Z-0.984 F3.937 (probe Z)");
  EXPECT_THAT(inch, ::testing::Contains("G10 P0 L20 X-0.322 (the lip plus the tool radius)"));

  // The side probing height is the plate's thickness less a depth c kept between 1 and 6: a 1 mm
  // plate gives 1 - 1 = 0 and a 20 mm plate gives 20 - 6 = 14.
  ProbeSetup thin = plate(true, true, true);
  thin.probePlateZ = 1;  // c is held at 1
  EXPECT_THAT(probingGcode(thin, 6, stock(), false), ::testing::Contains("G0 Z0 (down next to the plate)"));
  thin.probePlateZ = 20;  // c is held at 6
  EXPECT_THAT(probingGcode(thin, 6, stock(), false), ::testing::Contains("G0 Z14 (down next to the plate)"));
  ProbeSetup slow = plate(false, false, true);
  // A zero feed and a negative distance are both raised to 1, so the probe move still goes
  // downwards and has a usable F word.
  slow.probeFeed = 0;
  slow.probeDistance = -5;
  EXPECT_THAT(probingGcode(slow, 6, stock(), false), ::testing::Contains("G38.2 Z-1 F1 (probe Z)"));
  // With no axis chosen the result is wholly empty, without even the opening comments, although
  // probeAtStart is set.
  EXPECT_TRUE(probingGcode(plate(false, false, false), 6, stock(), false).empty());
}

TEST(Probing, NamesAndAfterChange) {
  EXPECT_EQ(probeCornerName(ProbeCorner::backLeft), "Back left");
  // A value outside the enum yields an empty name.
  EXPECT_EQ(probeCornerName(ProbeCorner(7)), "");
  ProbeSetup s = plate(true, true, false);
  s.probeChangesZOnly = true;
  // After a tool change only the tool length is new, so X and Y are dropped and Z is switched on
  // even though the first setup did not probe it.
  ProbeSetup after = probeSetupAfterChange(s);
  EXPECT_FALSE(after.probeX || after.probeY);
  EXPECT_TRUE(after.probeZ);
  EXPECT_TRUE(probingWanted(s));
  s.probeAtStart = false;
  EXPECT_FALSE(probingWanted(s));
  // Both start at 1, a value the front right corner can't give, so the checks for 300 and 0 show
  // that each was written.
  double x = 1, y = 1;
  EXPECT_TRUE(probedCornerXY(plate(true, true, false, ProbeCorner::frontRight), stock(), x, y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 0);
  // A corner needs both X and Y probed; one lip alone doesn't fix it.
  EXPECT_FALSE(probedCornerXY(plate(true, false, true), stock(), x, y));
  // A plate lying on the bed can't also touch the stock's edges, so when X and Y are asked for as
  // well, normalising drops Z.
  ProbeSetup bed = plate(true, true, true);
  bed.zOnBed = true;
  EXPECT_FALSE(normalisedProbeSetup(bed).probeZ);
}

TEST(Probing, WrittenAtTheStartOfAProgram) {
  PostDef post =
      buildPost("LINE_ENDING = [10]\nbegin HEADER\n\"(head)\"\nbegin RAPID_MOVE\n\"G0\"\n", "p.pp", 0, {});
  Tool t = newTool("6mm", ToolKind::endMill, 6);
  Toolpath tp = newToolpath("A", "Profile", t);
  tp->moves.push_back(Move{MoveKind::rapid, 1, 1, 1, 0, 0, 0, 0, 0});
  GcodeOptions opt;
  opt.probe = plate(false, false, true);
  std::string text = gcodeText(post, {tp}, stock(), "", opt);
  EXPECT_EQ(text.substr(0, 34), "(Probe Z: touch plate on the front");
  // The pause that ends probing must come before the post's own header, so the plate is off before
  // the program proper begins.
  EXPECT_NE(text.find("M0\n(head)\nG0\n"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
