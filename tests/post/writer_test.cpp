// The G-code writer: program order, tool changes, the segment map, motion blocks, arcs, lasers,
// dwells, and the errors that stop a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/errors.h"
#include "base/jsontree.h"
#include "post/gcodewriter_internal.h"
#include "post/motion.h"
#include "testutil.h"

namespace mirsel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Builds posts from literal text and toolpaths from hand-written moves, then compares the program
// that comes out line by line. Most cases run through program(), which builds the post, passes it
// with the toolpaths to gcodeText and splits the result with linesOf. The arc, manual tool change
// and detour cases also call the lower-level functions directly, so values can be checked before
// they are formatted. The post fragments share one table of VAR lines, and each block writes a
// mark of its own, so an expected line also shows which block was chosen.
constexpr double kPiWriter = 3.141592653589793;

// Each VAR gives an id, C or A, a prefix and a number format. A value marked C is left out while
// it is unchanged, whereas A writes it every time: two plunges in a row both print F300, but a
// second cut at the same Y prints no Y. Format 1.3 turns 10 into 10.000 and 1.0 turns 1000 into
// 1000. The line ending is a bare line feed because linesOf splits on that. TOOL_NUMBER has no
// prefix, so blocks write the T themselves.
const char* kMotionVars =
    "LINE_ENDING = [10]\n"
    "VAR X_POSITION = [X|C|X|1.3]\nVAR Y_POSITION = [Y|C|Y|1.3]\nVAR Z_POSITION = [Z|C|Z|1.3]\n"
    "VAR FEED_RATE = [F|C|F|1.0]\nVAR PLUNGE_RATE = [FP|A|F|1.0]\n"
    "VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.3]\nVAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.3]\n"
    "VAR ARC_RADIUS = [R|A|R|1.3]\nVAR DWELL = [D|A|P|1.2]\nVAR POWER = [P|A|S|1.0]\nVAR TOOL_NUMBER = "
    "[T|A||1.0]\n";

PostDef postOfWriter(const std::string& text) {
  return buildPost(text, "test.pp", 0, {});
}

// Cuts after each line feed, so "A\nB\n" gives A and B with no empty entry at the end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Every call makes a new tool with feed 1000, plunge 300, power 40 and diameter 6. These are the
// F1000, F300 and S40 in the expected programs, and they apply to moves that bring no rate or
// power of their own.
Toolpath toolpath(const std::string& name, int32_t number, std::vector<Move> moves,
                  ToolKind kind = ToolKind::endMill) {
  Tool t = newTool("Tool " + std::to_string(number), kind, 6);
  t->toolNumber = number;
  t->feedRate = 1000;
  t->plungeRate = 300;
  t->power = 40;
  Toolpath tp = newToolpath(name, "Profile", t);
  tp->moves = std::move(moves);
  return tp;
}

// A rate of 0 stands for the tool's own feed or plunge rate; another number overrides it for this
// move alone.
Move mvWriter(MoveKind kind, double x, double y, double z, double rate = 0) {
  return newMove(kind, x, y, z, rate);
}

// The centre is given in absolute coordinates. The writer turns it into offsets from the arc's
// start: starting at (40, 0) with centre (40, -10) prints I0.000J-10.000.
Move arcWriter(MoveKind kind, double x, double y, double z, double cx, double cy) {
  Move m = mvWriter(kind, x, y, z);
  m.cx = cx;
  m.cy = cy;
  return m;
}

// The tool starts at home, so with home Z at 10 a first rapid to (0, 0, 10) goes nowhere. The
// manual tool change test depends on the same height for its return move.
GcodeJob homeJob() {
  GcodeJob job;
  job.homeZ = 10;
  job.safeZ = 5;
  return job;
}

// The job defaults to homeJob(); a test that needs another start position has to pass its own.
std::vector<std::string> program(const std::string& post, const std::vector<Toolpath>& tps,
                                 GcodeOptions opt = {}, GcodeJob job = homeJob()) {
  return linesOf(gcodeText(postOfWriter(post), tps, job, "out.nc", opt));
}

// "plunge" and "up" in the block texts make a plunge or retract block recognisable in the output.
// Clockwise arcs print centre offsets and counterclockwise ones a radius, so one toolpath covers
// both ways of writing an arc. The FIRST_ blocks differ from the plain ones by also carrying the
// feed rate.
const std::string kRouter =
    std::string(kMotionVars) +
    "begin NEW_SEGMENT\n\"(seg [TOOLPATH_NAME])\"\n"
    "begin RAPID_MOVE\n\"G0[X][Y][Z]\"\nbegin RETRACT_MOVE\n\"G0 up[Z]\"\n"
    "begin FIRST_FEED_MOVE\n\"G1[X][Y][Z][F]\"\nbegin FEED_MOVE\n\"G1[X][Y][Z]\"\n"
    "begin PLUNGE_MOVE\n\"G1[X][Y][Z][FP] plunge\"\nbegin DWELL_MOVE\n\"G4[D]\"\n"
    "begin FIRST_CW_ARC_MOVE\n\"G2[X][Y][I][J][F]\"\nbegin CW_ARC_MOVE\n\"G2[X][Y][I][J]\"\n"
    "begin FIRST_CCW_ARC_MOVE\n\"G3[X][Y][R][F]\"\nbegin CCW_ARC_MOVE\n\"G3[X][Y][R]\"\n";

// The block follows from the motion as well as from the kind of move. The feed from Z10 straight
// down to Z1 comes out as a plunge at F300, and the feed from Z-3 straight up to Z2 as a retract.
// A move that ends where the tool already stands writes nothing, as with the first rapid and the
// last feed.
TEST(Motion, BlocksForEveryKindOfMove) {
  Move drill = mvWriter(MoveKind::plunge, 10, 0, -3);
  // The dwell belongs to the plunge and is written after it, once the tool is at the bottom:
  // G4P0.50 follows G1Z-3.000.
  drill.dwell = 0.5;
  auto tp = toolpath("P (1)", 1,
                     {mvWriter(MoveKind::rapid, 0, 0, 10),  // where the tool already is: nothing
                      mvWriter(MoveKind::rapid, 10, 0, 10), mvWriter(MoveKind::feed, 10, 0, 1), drill, mvWriter(MoveKind::feed, 20, 0, -3),
                      mvWriter(MoveKind::feed, 30, 0, -3), mvWriter(MoveKind::feed, 40, 0, -3, 500), arcWriter(MoveKind::arcCw, 50, -10, -3, 40, -10),
                      arcWriter(MoveKind::arcCw, 40, -20, -3, 40, -10), arcWriter(MoveKind::arcCcw, 40, 0, -3, 40, -10),
                      mvWriter(MoveKind::feed, 40, 0, 2), mvWriter(MoveKind::rapid, 40, 0, 10), mvWriter(MoveKind::feed, 40, 0, 10)});
  // Round brackets in the toolpath name become square ones, since a ")" would end the G-code
  // comment early. The cut at rate 500 uses the first-move block again to print F500, and the
  // first arc goes back to the tool's F1000. The counterclockwise arc prints no F, so a change of
  // direction at the same rate does not open a new run.
  EXPECT_THAT(program(kRouter, {tp}),
              ElementsAre("(seg P [1])", "G0X10.000Y0.000Z10.000", "G1Z1.000F300 plunge",
                          "G1Z-3.000F300 plunge", "G4P0.50", "G1X20.000F1000", "G1X30.000", "G1X40.000F500",
                          "G2X50.000Y-10.000I0.000J-10.000F1000", "G2X40.000Y-20.000I-10.000J0.000",
                          "G3X40.000Y0.000R10.000", "G0 upZ2.000", "G0 upZ10.000"));
}

// The same five moves, with cuts at 1000, 1000, 200 and 200, go through four posts that differ in
// the feed blocks they define.
TEST(Motion, FirstBlockOpensRunsAndCarriesRateChanges) {
  std::string base = std::string(kMotionVars) + "begin RAPID_MOVE\n\"G0[X][Y][Z]\"\n";
  auto tp = toolpath("p", 1,
                     {mvWriter(MoveKind::rapid, 0, 0, 0), mvWriter(MoveKind::feed, 1, 0, 0), mvWriter(MoveKind::feed, 2, 0, 0),
                      mvWriter(MoveKind::feed, 3, 0, 0, 200), mvWriter(MoveKind::feed, 4, 0, 0, 200)});
  // Without a rate change block the first-move block has to carry the new rate, so it is used at
  // X1, where the run opens, and again at X3, where 1000 becomes 200.
  EXPECT_THAT(program(base + "begin FIRST_FEED_MOVE\n\"A[X][F]\"\nbegin FEED_MOVE\n\"B[X]\"\n", {tp}),
              ElementsAre("G0X0.000Y0.000Z0.000", "AX1.000F1000", "BX2.000", "AX3.000F200", "BX4.000"));
  // With a rate change block the rate gets a line of its own before the move. The change to 200
  // then no longer reopens the run, and X3 is written by the plain block.
  EXPECT_THAT(
      program(base + "begin FIRST_FEED_MOVE\n\"A[X]\"\nbegin FEED_MOVE\n\"B[X]\"\n"
                     "begin FEED_RATE_CHANGE\n\"[F]\"\n",
              {tp}),
      ElementsAre("G0X0.000Y0.000Z0.000", "F1000", "AX1.000", "BX2.000", "F200", "BX3.000", "BX4.000"));
  // Either block stands in for the other when a post defines just one of them.
  EXPECT_THAT(program(base + "begin FEED_MOVE\n\"B[X]\"\n", {tp}),
              ElementsAre("G0X0.000Y0.000Z0.000", "BX1.000", "BX2.000", "BX3.000", "BX4.000"));
  EXPECT_THAT(program(base + "begin FIRST_FEED_MOVE\n\"A[X]\"\n", {tp}),
              ElementsAre("G0X0.000Y0.000Z0.000", "AX1.000", "AX2.000", "AX3.000", "AX4.000"));
}

TEST(Motion, ArcValuesAndSplitting) {
  GcodeWriter w;
  // The post has no VARs at all: the arc values are read from the writer's number table, before
  // formatting.
  initWriter(w, postOfWriter("begin A\n"), {});
  auto value = [&](NumName n) { return w.numbers[n]; };
  // From (10, 0) to (0, -10) about the origin is a quarter turn clockwise but three quarters
  // counterclockwise. The same end points therefore check that the direction decides the angle.
  setArcValues(w, 10, 0, 0, arcWriter(MoveKind::arcCw, 0, -10, -2, 0, 0));  // a quarter turn clockwise
  EXPECT_NEAR(value(nnArcRadius), 10, 1e-12);
  EXPECT_NEAR(value(nnArcAngle), 90, 1e-9);
  setArcValues(w, 10, 0, 0, arcWriter(MoveKind::arcCcw, 0, -10, -2, 0, 0));  // 270 degrees the other way
  // An arc of more than half a turn gets a negative radius, the usual way for an R word to pick
  // the longer of the two arcs through the same points.
  EXPECT_NEAR(value(nnArcRadius), -10, 1e-12);
  EXPECT_NEAR(value(nnArcAngle), 270, 1e-9);
  // Halfway through 270 degrees is 135 degrees, about (-7.07, 7.07). Z is halved in the same way,
  // from 0 and -2 to -1.
  EXPECT_NEAR(value(nnArcMidX), 10 * std::cos(kPiWriter * 3 / 4), 1e-9);
  EXPECT_NEAR(value(nnArcMidY), 10 * std::sin(kPiWriter * 3 / 4), 1e-9);
  EXPECT_NEAR(value(nnArcMidZ), -1, 1e-12);
  EXPECT_NEAR(value(nnArcCentreIIncPosition), -10, 1e-12);
  // Half a turn is the limit case and keeps the positive radius.
  setArcValues(w, 10, 0, 0, arcWriter(MoveKind::arcCcw, -10, 0, 0, 0, 0));  // exactly half a turn
  EXPECT_NEAR(value(nnArcRadius), 10, 1e-12);

  std::vector<Move> half = arcToLines(10, 0, 0, arcWriter(MoveKind::arcCcw, -10, 0, 4, 0, 0), 0.01);
  // A chord over 5 degrees of a radius 10 arc leaves it by 10 * (1 - cos 2.5°), about 0.0095,
  // which is within the 0.01 tolerance. With 35 pieces the gap would be about 0.0101, so 36 is the
  // smallest count that fits.
  ASSERT_EQ(half.size(), 36u);
  for (const Move& m : half) EXPECT_NEAR(std::hypot(m.x, m.y), 10, 1e-9);
  // Compared exactly, without a tolerance: the last piece has to end on the arc's own end point,
  // or rounding would be carried into the next move.
  EXPECT_EQ(half.back().x, -10);
  EXPECT_EQ(half.back().z, 4);
  // Index 17 is the 18th of 36 pieces, so Z has climbed half of the way from 0 to 4.
  EXPECT_NEAR(half[17].z, 2, 1e-12);
  // The whole arc has a radius of 0.005, less than the tolerance, and still gives one line so that
  // the end point is reached.
  EXPECT_EQ(arcToLines(0.005, 0, 0, arcWriter(MoveKind::arcCcw, -0.005, 0, 0, 0, 0), 0.01).size(), 1u);

  // A post without arc blocks writes the pieces as straight cuts.
  std::string noArcs =
      std::string(kMotionVars) + "begin RAPID_MOVE\n\"G0[X][Y][Z]\"\nbegin FEED_MOVE\n\"G1[X][Y]\"\n";
  auto tp = toolpath("p", 1, {mvWriter(MoveKind::rapid, 10, 0, 10), arcWriter(MoveKind::arcCcw, -10, 0, 10, 0, 0)});
  std::vector<std::string> lines = program(noArcs, {tp});
  // One line for the rapid and 36 for the pieces of the half turn.
  EXPECT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines.back(), "G1X-10.000Y0.000");
}

// The beam has to be on before a cut starts and off before the tool travels, so M3 precedes the
// first cut of each run and M5 precedes the rapid to X5 and closes the toolpath.
TEST(Motion, LaserJetOnPowerOff) {
  std::string laser =
      std::string(kMotionVars) +
      "begin RAPID_MOVE\n\"G0[X][Y]\"\nbegin FIRST_FEED_MOVE\n\"G1[X][Y][F]\"\n"
      "begin FEED_MOVE\n\"G1[X][Y]\"\nbegin JET_TOOL_ON\n\"M3[P]\"\nbegin JET_TOOL_POWER\n\"M3[P] again\"\n"
      "begin JET_TOOL_OFF\n\"M5\"\n";
  Move strong = mvWriter(MoveKind::feed, 3, 0, 0);
  // A power on the move replaces the tool's 40. The beam is already burning at this point, so the
  // change goes through the power block rather than the one that switches it on.
  strong.power = 80;
  auto tp = toolpath("L", 1,
                     {mvWriter(MoveKind::rapid, 0, 0, 0), mvWriter(MoveKind::feed, 1, 0, 0), mvWriter(MoveKind::feed, 2, 0, 0), strong,
                      mvWriter(MoveKind::rapid, 3, 0, 0), mvWriter(MoveKind::rapid, 5, 0, 0), mvWriter(MoveKind::feed, 6, 0, 0)},
                     ToolKind::laser);
  GcodeJob job;
  // The first rapid ends where the default job starts, so no G0 comes before M3. After the travel
  // the power returns to 40. The last cut has no F because the rate is still 1000 and FEED_RATE is
  // written on change.
  EXPECT_THAT(program(laser, {tp}, {}, job),
              ElementsAre("M3S40", "G1X1.000Y0.000F1000", "G1X2.000", "M3S80 again", "G1X3.000", "M5",
                          "G0X5.000", "M3S40", "G1X6.000", "M5"));
}

TEST(Motion, ErrorsNameThePost) {
  Move drill = mvWriter(MoveKind::plunge, 0, 0, -3);
  drill.dwell = 0.5;
  std::string noDwell = std::string(kMotionVars) +
                        "POST_NAME = Tiny\nbegin RAPID_MOVE\n\"G0[Z]\"\nbegin FEED_MOVE\n\"G1[Z]\"\n";
  auto holes = toolpath("Holes", 1, {mvWriter(MoveKind::rapid, 0, 0, 5), drill});
  // FAIL() is reached if no error is thrown. It records the failure and returns from the test
  // instead of throwing, so the handler below cannot swallow it.
  try {
    program(noDwell, {holes});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(),
                 "post-processor 'Tiny' has no DWELL_MOVE block for the dwell at the bottom of the holes of "
                 "'Holes': add "
                 "one (a line like \"G4[DWELL]\", with VAR DWELL = [DWELL|A|P|1.2]), or set the toolpath's "
                 "Dwell to 0");
  }
  // With the dwell gone the same post is enough: it has no plunge block either, and the plunge is
  // written through FEED_MOVE.
  holes->moves[1].dwell = 0;
  EXPECT_NO_THROW(program(noDwell, {holes}));

  auto rapid = toolpath("R", 1, {mvWriter(MoveKind::rapid, 1, 0, 5)});
  // The inner handler checks the message and throws again, so that the macro around it can check
  // the type.
  EXPECT_THROW(
      {
        try {
          program("POST_NAME = Tiny\nbegin FEED_MOVE\n\"x\"\n", {rapid});
        } catch (const ValueError& e) {
          EXPECT_STREQ(e.what(), "post-processor 'Tiny' has no RAPID_MOVE block");
          throw;
        }
      },
      ValueError);
  auto cut = toolpath("C", 1, {mvWriter(MoveKind::feed, 1, 0, 5)});
  try {
    program("POST_NAME = Tiny\nbegin RAPID_MOVE\n\"x\"\n", {cut});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "post-processor 'Tiny' defines neither FIRST_FEED_MOVE nor FEED_MOVE");
  }
  auto toolless = toolpath("Nameless (x)", 1, {mvWriter(MoveKind::feed, 1, 0, 5)});
  toolless->tool = nullptr;
  try {
    // One toolpath without a tool stops the whole program, even with a complete one ahead of it.
    // The message keeps the round brackets of the name, unlike a name written into G-code.
    program(kRouter, {cut, toolless});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "toolpath 'Nameless (x)' has no tool assigned");
  }
}

// Every stage of a program leaves its own line here, so the expected list shows the order of the
// blocks. LINE_NUMBER is declared but printed by no block, which is why the lines carry no
// numbers.
const std::string kProgramPost =
    std::string(kMotionVars) +
    "VAR LINE_NUMBER = [LN|A|N|1.0]\nLINE_NUMBER_START = 1\nLINE_NUMBER_INCREMENT = 1\n"
    "begin HEADER\n\"(start [TOOLS_USED])\"\n\"(tp [TOOLPATHS_OUTPUT])\"\n"
    "begin NEW_SEGMENT_PRE_TOOLCHANGE\n\"(pre)\"\nbegin TOOLCHANGE\n\"M6T[T]\"\n"
    "begin NEW_SEGMENT_POST_TOOLCHANGE\n\"(post)\"\nbegin NEW_SEGMENT\n\"(seg [TOOLPATH_NAME])\"\n"
    "begin TOOLCHANGE_DWELL\n\"G4\"\nbegin RAPID_MOVE\n\"G0[X][Y][Z]\"\n"
    "begin FIRST_FEED_MOVE\n\"G1[X][Y][Z][F]\"\nbegin FEED_MOVE\n\"G1[X][Y][Z]\"\n"
    "begin FOOTER\n\"M30 T[T]\"\n";

// Disabled toolpaths, those without moves and null entries are passed over, and they appear in
// neither the header lists nor the segments. The first toolpath gets no tool change block; a later
// one gets it when the tool number differs from the one before.
TEST(Program, OrderToolChangesAndSegments) {
  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, 0, 0, 5), mvWriter(MoveKind::feed, 1, 0, 5)});
  auto off = toolpath("Off", 2, {mvWriter(MoveKind::rapid, 9, 9, 9)});
  off->enabled = false;
  auto empty = toolpath("Empty", 3, {});
  auto b = toolpath("B", 1, {mvWriter(MoveKind::rapid, 0, 0, 5), mvWriter(MoveKind::feed, 1, 0, 5)});
  b->tool = cloneTool(*b->tool);  // another tool with the same number: no change
  b->tool->name = "Other";
  auto c = toolpath("C", 4, {mvWriter(MoveKind::rapid, 0, 0, 5)});
  MappedGcode g = generateMapped(postOfWriter(kProgramPost), {a, off, empty, nullptr, b, c}, homeJob(), "", {});
  EXPECT_THAT(
      linesOf(g.text),
      ElementsAre("(start T1 : Tool 1)", "(start T4 : Tool 4)", "(tp A)", "(tp B)", "(tp C)", "(seg A)",
                  "G0X0.000Y0.000Z5.000", "G1X1.000F1000", "(seg B)", "G0X0.000Y0.000Z5.000", "G1X1.000F1000",
                  "(pre)", "M6T4", "(post)", "(seg C)", "G4", "G0X0.000Y0.000Z5.000", "M30 T4"));
  ASSERT_EQ(g.segments.size(), 3u);
  EXPECT_EQ(g.segments[0].toolpathIndex, 0);
  EXPECT_EQ(g.segments[0].firstLine, 5);
  EXPECT_EQ(g.segments[0].lastLine, 7);
  EXPECT_EQ(g.segments[1].toolpathIndex, 4);
  EXPECT_FALSE(g.segments[1].toolChanged);
  EXPECT_EQ(g.segments[2].toolpathIndex, 5);
  // The segment starts at "(pre)", so the tool change lines belong to the toolpath that needs the
  // new tool and not to the one before it.
  EXPECT_EQ(g.segments[2].firstLine, 11);
  EXPECT_EQ(g.segments[2].lastLine, 16);
  EXPECT_TRUE(g.segments[2].toolChanged);

  // Nothing taken: header and footer with zero tool values, no segments.
  MappedGcode none = generateMapped(postOfWriter(kProgramPost), {off, empty}, homeJob(), "", {});
  // The lines of empty lists are left out whole.
  EXPECT_THAT(linesOf(none.text), ElementsAre("M30 T0"));
  EXPECT_TRUE(none.segments.empty());
}

TEST(Program, ManualToolChangeBlock) {
  // The extra VAR gives the manual block a home height to return to; without such a VAR the block
  // has no "G0[ZH]" line.
  std::string post = kProgramPost + "VAR Z_HOME_POSITION = [ZH|A|Z|1.3]\n";
  GcodeOptions opt;
  opt.toolChangeMode = 2;
  opt.toolChangePark = true;
  opt.toolChangeX = 100;
  opt.toolChangeY = 50;
  opt.toolChangeZ = 30;
  // Extra lines are trimmed and blank ones dropped, which leaves just M7, written after the pause.
  opt.toolChangeExtra = {" M7 ", "", "  "};
  PostDef manual = withManualToolChange(postOfWriter(post), opt, homeJob());
  // The spindle stops first, then Z moves to home and on to the change height before X and Y move,
  // so the tool is up before it travels sideways. M0 then holds the program while the tool is
  // changed.
  EXPECT_THAT(*manual->blocks.find("MANUAL_TOOLCHANGE"),
              ElementsAre("M5", "G0[ZH]", "G0[TCZ]", "G0[TCX][TCY]", "(Change tool to T[T] : [TOOL_NAME])",
                          "M0", "M7"));
  // The change height gets a VAR of its own, added at the end, with the same prefix and format as
  // the post's Z values, so that it prints as Z30.000.
  EXPECT_EQ(manual->vars.back().id, "TCZ");
  EXPECT_EQ(manual->vars.back().prefix, "Z");
  EXPECT_EQ(manual->vars.back().format, "1.3");
  EXPECT_FALSE(postOfWriter(post)->blocks.find("MANUAL_TOOLCHANGE"));

  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, 0, 0, 5)});
  auto b = toolpath("B", 2, {mvWriter(MoveKind::rapid, 0, 0, 5)});
  std::vector<std::string> lines = linesOf(gcodeText(postOfWriter(post), {a, b}, homeJob(), "", opt));
  // Four header lines and two lines for A come first, so the change starts at index 6. The manual
  // block takes the place of "M6T2" between "(pre)" and "(post)".
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.begin() + 15),
              ElementsAre("(pre)", "M5", "G0Z10.000", "G0Z30.000", "G0X100.000Y50.000",
                          "(Change tool to T2 : Tool 2)", "M0", "M7", "(post)"));
  // A change height equal to the return height needs no climb.
  opt.toolChangeZ = 10;
  EXPECT_THAT(*withManualToolChange(postOfWriter(post), opt, homeJob())->blocks.find("MANUAL_TOOLCHANGE"),
              ElementsAre("M5", "G0[ZH]", "G0[TCX][TCY]", "(Change tool to T[T] : [TOOL_NAME])", "M0", "M7"));
  // Without home, safe-height or tool-number VARs.
  opt.toolChangePark = false;
  opt.toolChangeExtra.clear();
  EXPECT_THAT(*withManualToolChange(postOfWriter("begin A\n"), opt, homeJob())->blocks.find("MANUAL_TOOLCHANGE"),
              ElementsAre("M5", "(Change tool to [TOOL_NAME])", "M0"));
  // A post's own manual block is used as it stands.
  std::string own = kProgramPost + "begin MANUAL_TOOLCHANGE\n\"(swap to T[T])\"\n";
  lines = linesOf(gcodeText(postOfWriter(own), {a, b}, homeJob(), "", opt));
  EXPECT_EQ(lines[7], "(swap to T2)");
}

// A ends at (3, 2, 5), just where B starts, so B's rapid writes nothing. Its first cut still
// prints X, Y, Z and F in full, because the memory of written values is cleared for each toolpath.
// A toolpath therefore does not depend on words printed in the one before.
TEST(Program, ChangedOnlyValuesWriteAgainPerToolpath) {
  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, 1, 2, 5), mvWriter(MoveKind::feed, 3, 2, 5)});
  auto b = toolpath("B", 1, {mvWriter(MoveKind::rapid, 3, 2, 5), mvWriter(MoveKind::feed, 3, 4, 5)});
  std::vector<std::string> lines = program(kProgramPost, {a, b});
  // Skips the three header lines: one tool and two toolpaths.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.end()),
              ElementsAre("(seg A)", "G0X1.000Y2.000Z5.000", "G1X3.000F1000", "(seg B)",
                          "G1X3.000Y4.000Z5.000F1000", "M30 T1"));
}

TEST(Program, TextValuesAndNotes) {
  std::string post =
      "LINE_ENDING = [10]\nVAR X_MIN = [XMIN|A||1.1]\nVAR Z_MAX = [ZMAX|A||1.1]\nVAR Z_ORIGIN = [ZO|A||1.1]\n"
      "VAR POWER = [P|A||1.0]\nbegin "
      "HEADER\n\"[POST_NAME]|[FILE_NAME]|[TOOLPATH_FILE_NAME]|[Z_ORIGIN]|[ZO]\"\n"
      "\"[XMIN] [ZMAX] [P] [TOOL_DIAMETER] [TOOL_RADIUS]\"\n\"(note "
      "[FILE_NOTES])\"\n\"([TOOL_NOTES]|[TOOLPATH_NOTES])\"\n"
      "\"[DATE] [TIME]\"\nbegin RAPID_MOVE\n\"G0\"\n";
  // The NaN height must not reach the limits: Z_MAX still comes out as 7.0 from the other move.
  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, -4, 0, 7), mvWriter(MoveKind::rapid, 8, 2, std::nan(""))}, ToolKind::laser);
  a->tool->notes = "keep (sharp)\nline two";
  (*a->params)["notes"] = "tp note";
  GcodeJob job;
  // A line break in the name becomes a space; otherwise "G0 Z-99" would stand on a line of its own
  // and be run as a motion.
  job.fileName = "job\nG0 Z-99";
  job.notes = "n1\n\nn2";
  job.zLength = 12;
  std::vector<std::string> lines =
      linesOf(gcodeText(buildPost(post, "My (post).pp", 0, {}), {a}, job, "", {}));
  ASSERT_GE(lines.size(), 7u);
  // With no POST_NAME in the text, the file name without its extension is used. The variable's
  // name Z_ORIGIN gives the word Top, while its id ZO gives the number, here the job's Z length of
  // 12.
  EXPECT_EQ(lines[0], "My [post]|job G0 Z-99|job G0 Z-99|Top|12.0");
  EXPECT_EQ(lines[1], "-4.0 7.0 40 6.0000 3.0000");
  // A block line holding a text of several lines is written once for each line that is not empty,
  // so "n1\n\nn2" gives two comments. In the tool notes line the one-line toolpath note is
  // repeated beside both parts.
  EXPECT_EQ(lines[2], "(note n1)");
  EXPECT_EQ(lines[3], "(note n2)");
  EXPECT_EQ(lines[4], "(keep [sharp]|tp note)");
  EXPECT_EQ(lines[5], "(line two|tp note)");
  // The clock differs on each run, so just the shape is checked: day, month, year, then the time.
  EXPECT_THAT(lines[6],
              ::testing::MatchesRegex("[0-3][0-9]-[01][0-9]-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
}

TEST(Program, FileIsReplacedWhole) {
  std::string dir = testutil::scratchDir("gfile");
  std::string path = dir + "/part.gcode";
  // The old text is longer than the new, so writing over it without cutting it off would leave a
  // tail that the comparison of bytes finds.
  testutil::writeFile(path, "old program that is longer than the new one\n");
  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, 1, 0, 5)});
  std::string post =
      "LINE_ENDING = \"[13][10]\"\nVAR X_POSITION = [X|A|X|1.1]\n"
      "begin HEADER\n\"([TOOLPATH_FILE_NAME])\"\nbegin RAPID_MOVE\n\"G0[X]\"\n";
  writeGcodeFile(postOfWriter(post), {a}, homeJob(), path, {});
  EXPECT_EQ(testutil::readFile(path), "(part.gcode)\r\nG0X1.0\r\n");
  size_t files = 0;
  // Each regular file adds 1, so a temporary file left behind would make the count 2.
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // A program that cannot be made leaves the old file alone.
  auto toolless = toolpath("T", 1, {mvWriter(MoveKind::rapid, 1, 0, 5)});
  toolless->tool = nullptr;
  EXPECT_THROW(writeGcodeFile(postOfWriter(post), {toolless}, homeJob(), path, {}), ValueError);
  EXPECT_EQ(testutil::readFile(path), "(part.gcode)\r\nG0X1.0\r\n");
  // A folder that does not exist is reported as a system error, a different type from the
  // ValueError for a program that cannot be made.
  EXPECT_THROW(writeGcodeFile(postOfWriter(post), {a}, homeJob(), dir + "/no/such/folder.nc", {}),
               std::system_error);
}

// A post that sets no line ending gets carriage return and line feed. The setting may mix plain
// text with character codes, so ";[10]" ends every line with a semicolon as well.
TEST(Program, LineEndingsTable) {
  struct Case {
    const char* setting;
    const char* text;
  } cases[] = {
      {"", "A\r\nB\r\n"},
      {"LINE_ENDING = [10]\n", "A\nB\n"},
      {"LINE_ENDING = \"[13]\"\n", "A\rB\r"},
      {"LINE_ENDING = \";[10]\"\n", "A;\nB;\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gcodeText(postOfWriter(std::string(c.setting) + "begin HEADER\n\"A\"\nbegin FOOTER\n\"B\"\n"), {}, {},
                        "", {}),
              c.text)
        << c.setting;
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// The smallest distance from the straight travel a -> b (sampled finely) to the axis box.
double travelDistanceToBox(Vec3 a, Vec3 b, double x0, double y0, double x1, double y1) {
  double best = 1e300;
  // Takes 2001 points, both ends included; on a travel of length 20 they lie 0.01 apart.
  for (int i = 0; i <= 2000; i++) {
    double t = i / 2000.0;
    double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
    // The distance along an axis is 0 between the box's two sides and otherwise the gap to the
    // nearer side. For the point (0, 0) and a box over x 8 to 12 and y -3 to 3 this gives dx 8 and
    // dy 0. A travel through the box therefore returns 0.
    double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

// Rapids before the first cut, and the way home, go around never-enter areas grown by the tool radius.
TEST(Program, RapidsAreRoutedAroundAvoidAreas) {
  // The box lies across the straight line from (0, 0) to (20, 0), so the direct rapid would go
  // through it.
  std::vector<AvoidShape> shapes{AvoidShape{{{{8, -3}, {12, -3}, {12, 3}, {8, 3}}}, 0.0, kAvoidNeverEnter}};
  const double radius = 3;
  std::vector<Move> moves{mvWriter(MoveKind::rapid, 20, 0, 5), mvWriter(MoveKind::plunge, 20, 0, -1), mvWriter(MoveKind::feed, 25, 0, -1)};
  std::vector<Move> routed = routeToolpathMoves(shapes, radius, 5, {0, 0, 5}, moves);
  ASSERT_GT(routed.size(), moves.size());
  Vec3 at{0, 0, 5};
  for (const Move& m : routed) {
    // Just the rapids are measured, but the position below is updated after every move, so each
    // travel is measured from where the one before ended.
    if (m.kind == MoveKind::rapid) {
      EXPECT_GT(travelDistanceToBox(at, {m.x, m.y, m.z}, 8, -3, 12, 3), radius - 0.01) << m.x << " " << m.y;
    }
    at = {m.x, m.y, m.z};
  }
  // The cut itself is written as it was, after the detour.
  EXPECT_EQ(routed[routed.size() - 2].kind, MoveKind::plunge);
  EXPECT_EQ(routed.back().x, 25);

  std::vector<Vec3> home = routeHome(shapes, radius, 5, {20, 0, 5}, {0, 0, 5});
  ASSERT_FALSE(home.empty());
  at = {20, 0, 5};
  for (const Vec3& p : home) {
    EXPECT_GT(travelDistanceToBox(at, p, 8, -3, 12, 3), radius - 0.01);
    at = p;
  }
  // The route holds the bends; the footer's own move then goes to the target.
  EXPECT_GT(travelDistanceToBox(at, {0, 0, 5}, 8, -3, 12, 3), radius - 0.01);

  // Without keep-out shapes nothing changes.
  EXPECT_EQ(routeToolpathMoves({}, radius, 5, {0, 0, 5}, moves).size(), moves.size());
  EXPECT_TRUE(routeHome({}, radius, 5, {20, 0, 5}, {0, 0, 5}).empty());
}

// Keep-out shapes away from every travel leave the program as it is, tool changes, probing and the
// way home included; one across a travel adds the detour.
TEST(Program, AvoidShapesChangeTheProgramOnlyWhereTheyBlock) {
  std::string post = kProgramPost + "VAR X_HOME_POSITION = [XH|A|X|1.3]\nbegin FOOTER\n\"G0[XH]\"\n\"M30\"\n";
  auto a = toolpath("A", 1, {mvWriter(MoveKind::rapid, 0, 0, 5), mvWriter(MoveKind::feed, 1, 0, -1)});
  auto b = toolpath("B", 2, {mvWriter(MoveKind::rapid, 4, 4, 5), mvWriter(MoveKind::feed, 5, 4, -1)});
  GcodeOptions opt;
  opt.toolChangeMode = 2;
  opt.toolChangePark = true;
  opt.probe.probeAtChanges = true;
  // Probing adds moves of its own to the tool change, so the comparison covers them too.
  opt.probe.probeX = opt.probe.probeY = true;
  GcodeJob plain = homeJob();
  GcodeJob remote = plain;
  // A small triangle far from all the travels. The program must match the one without shapes byte
  // for byte.
  remote.avoidShapes.push_back(AvoidShape{{{{100, 100}, {101, 100}, {101, 101}}}, 1.0, kAvoidNeverEnter});
  std::string without = gcodeText(postOfWriter(post), {a, b}, plain, "", opt);
  EXPECT_EQ(gcodeText(postOfWriter(post), {a, b}, remote, "", opt), without);
  // Makes sure the compared program does contain a probing move; without one the equality above
  // would say nothing about probing.
  EXPECT_NE(without.find("G38.2 X"), std::string::npos);

  auto c = toolpath("C", 1, {mvWriter(MoveKind::rapid, 0, 0, 5), mvWriter(MoveKind::feed, 1, 0, -1), mvWriter(MoveKind::rapid, 1, 0, 5)});
  auto d = toolpath("D", 1, {mvWriter(MoveKind::rapid, 40, 0, 5), mvWriter(MoveKind::feed, 41, 0, -1)});
  GcodeJob guarded = plain;
  // The square spans x 18 to 22 on y = 0, between the end of C at x = 1 and the start of D at x =
  // 40. Both use tool 1, so the travel between them is a plain rapid with no tool change.
  guarded.avoidShapes.push_back(AvoidShape{{{{18, -2}, {22, -2}, {22, 2}, {18, 2}}}, 0.0, kAvoidNeverEnter});
  std::string direct = gcodeText(postOfWriter(post), {c, d}, plain, "", GcodeOptions{});
  std::string routed = gcodeText(postOfWriter(post), {c, d}, guarded, "", GcodeOptions{});
  EXPECT_GT(std::count(routed.begin(), routed.end(), '\n'), std::count(direct.begin(), direct.end(), '\n'));
}

}  // namespace
}  // namespace mirsel
