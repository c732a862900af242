// Running time of G-code programs, the time left during a run, and the stock guessed from a
// program's header and extent.
#include "post/gcodetime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "post/gcodereader.h"

namespace mirsel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> lines(std::initializer_list<const char*> l) {
  return {l.begin(), l.end()};
}

// Machine limits for the tests that model acceleration. Passing {} instead, as the other tests do,
// selects the simple model, in which a line takes its length divided by its feed.
const Kinematics kMachine{6000, 6000, 1000, 100, 100, 50, 0.01};

double sum(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

TEST(LineTimes, SimpleModel) {
  // 60 mm at 600 mm/min is a tenth of a minute, so 6 s with no ramps.
  LineTimes t = estimateLineTimes(lines({"G1 X60 F600"}), 1000, {});
  EXPECT_NEAR(t.motion[0], 6, 1e-12);
  t = estimateLineTimes(
      lines({"(header)", "G0 X100", "G1 Y10 F0", "G2 X110 Y0 I0 J-10 F600", "G4 P2.5", "G4 P0", "M5"}), 1000,
      {});
  EXPECT_EQ(t.motion[0], 0);
  EXPECT_NEAR(t.motion[1], 6, 1e-12);    // a rapid at the default feed
  EXPECT_NEAR(t.motion[2], 0.6, 1e-12);  // F0 takes the default feed too
  // The arc is a quarter circle of radius 10 about (100, 0), 15.71 mm long, so about 1.571 s at
  // 600 mm/min. The loose tolerance leaves room for an arc measured as chords, which come out
  // slightly shorter.
  EXPECT_NEAR(t.motion[3], 10 * M_PI / 2 / 600 * 60, 0.01);
  EXPECT_EQ(t.dwell[4], 2.5);
  EXPECT_EQ(t.dwell[5], 0);
  t = estimateLineTimes(lines({"G1 X1"}), 0.5, {});
  EXPECT_NEAR(t.motion[0], 60, 1e-9);  // a default below 1 becomes 1 mm/min
  // The sums run through each line: 10 mm at 10 mm/s gives 1, the dwell adds 1, the comment line
  // repeats the 2, and the way back, still at F600, gives 3.
  EXPECT_THAT(cumulativeLineTimes(lines({"G1 X10 F600", "G4 P1", "(c)", "G1 X0"}), 1000, {}),
              ::testing::ElementsAre(1, 2, 2, 3));
}

TEST(LineTimes, AccelerationModelStopsAtPauses) {
  LineTimes one = estimateLineTimes(lines({"G1 X60 F600"}), 1000, kMachine);
  // Ramping up to 10 mm/s and down again costs time that the simple model's 6 s leaves out.
  EXPECT_GT(one.motion[0], 6);
  LineTimes joined = estimateLineTimes(lines({"G1 X50 F3000", "G1 X100"}), 1000, kMachine);
  // A dwell of zero seconds still ends the run, so the machine brakes to a halt between the two
  // moves. A spindle command does the same, while M8 leaves the moves joined.
  LineTimes split = estimateLineTimes(lines({"G1 X50 F3000", "G4 P0", "G1 X100"}), 1000, kMachine);
  LineTimes spindle = estimateLineTimes(lines({"G1 X50 F3000", "M3 S1000", "G1 X100"}), 1000, kMachine);
  LineTimes other = estimateLineTimes(lines({"G1 X50 F3000", "M8", "G1 X100"}), 1000, kMachine);
  // 100 mm at 50 mm/s with 100 mm/s² in one run: 2.5 s; stopped half way: 3 s.
  EXPECT_NEAR(sum(joined.motion), 2.5, 1e-9);
  EXPECT_NEAR(sum(split.motion), 3.0, 1e-9);
  EXPECT_NEAR(sum(spindle.motion), 3.0, 1e-9);
  EXPECT_NEAR(sum(other.motion), 2.5, 1e-9);
  // From rest to rest a move takes length / speed + speed / acceleration. Each half is 50 / 50 +
  // 50 / 100 = 1.5 s, against 100 / 50 + 50 / 100 = 2.5 s for the joined run.
  EXPECT_NEAR(split.motion[0], 1.5, 1e-9);
}

TEST(LineTimes, DwellAndStops) {
  EXPECT_EQ(dwellSeconds("G4 P2.5"), 2.5);
  EXPECT_EQ(dwellSeconds("g04p1 (wait)"), 1);
  EXPECT_EQ(dwellSeconds("G4 P0"), 0);
  // A P word counts as a dwell only on a line that also has a G4.
  EXPECT_EQ(dwellSeconds("G1 P3"), 0);
  // A malformed number gives 0 and not the part that could be read, 1.2.
  EXPECT_EQ(dwellSeconds("G4 P1.2.3"), 0);
  EXPECT_TRUE(stopsMotion("M30"));
  EXPECT_TRUE(stopsMotion("N10 M0"));
  EXPECT_TRUE(stopsMotion("G4"));
  EXPECT_FALSE(stopsMotion("M8"));
  EXPECT_FALSE(stopsMotion("(M5)"));
  // The whole number after the G is compared, so G40 is not taken for a G4 followed by a 0.
  EXPECT_FALSE(stopsMotion("G40"));
  // The first P of the line counts, wherever the G4 stands; spaces inside words are left out.
  EXPECT_EQ(dwellSeconds("P2 G4 P3"), 2);
  EXPECT_EQ(dwellSeconds("G 4 X1 P 1 . 5"), 1.5);
  // The first P has no number, which settles the result at 0; the search does not go on to P3. The
  // line still stops the motion, as the next check shows.
  EXPECT_EQ(dwellSeconds("G4 PX2 P3"), 0);
  EXPECT_TRUE(stopsMotion("G4 PX2"));
  // Codes compare by value, so M3.0 is M3, and the word need not come first on the line.
  EXPECT_TRUE(stopsMotion("X1 M3.0"));
  EXPECT_FALSE(stopsMotion("M6 G1 X4"));
  EXPECT_FALSE(stopsMotion("M M8"));
}

TEST(LineTimes, RemainingSeconds) {
  // Running totals for three lines of 10 s each, in the form cumulativeLineTimes returns.
  std::vector<double> cum{10, 20, 30};
  // One finished line plus 4 s into the next makes 14 s done, leaving 30 - 14 = 16. The elapsed
  // time is also 14 s, so nothing is scaled.
  EXPECT_NEAR(remainingSeconds(cum, 3, 1, 4, 14, false), 16, 1e-12);
  // A run slower than planned stretches the rest by (elapsed + 15) / (done + 15), here 55 / 29, or
  // about 1.9. The 15 s on both sides keep the ratio steady early in a run.
  EXPECT_NEAR(remainingSeconds(cum, 3, 1, 4, 40, false), 16 * std::clamp(55.0 / 29.0, 1.0, 4.0), 1e-12);
  EXPECT_NEAR(remainingSeconds(cum, 3, 1, 4, 0, true), 30, 1e-12);  // held: the line's seconds do not count
  // The seconds spent in a line are capped at that line's own 10 s, so 99 counts as 10 and 20 of
  // the 30 s are done.
  EXPECT_NEAR(remainingSeconds(cum, 3, 1, 99, 20, false), 10, 1e-12);
  // A line count beyond the end of the job is treated as all lines done.
  EXPECT_NEAR(remainingSeconds(cum, 3, 7, 0, 30, false), 0, 1e-12);
  // The ratio would be 1015 / 15, about 68; the cap of 4 gives 30 * 4 = 120.
  EXPECT_NEAR(remainingSeconds(cum, 3, 0, 0, 1000, false), 120, 1e-12);  // slowdown held at 4
  // -1 means that no estimate is possible, which keeps it apart from 0, a finished job.
  EXPECT_EQ(remainingSeconds(cum, 0, 0, 0, 0, false), -1);
  EXPECT_EQ(remainingSeconds(cum, 4, 0, 0, 0, false), -1);  // times that do not cover the job
}

// A size is taken from a comment that speaks of the stock, or from the comment right after it; an
// unrelated comment in between breaks the link. At least two usable numbers are needed, and a
// negative Z is not taken as a thickness.
TEST(HeaderInfo, StockAndZeroFromComments) {
  struct Case {
    const char* text;
    // Unit of the program, used when the comment names none: 600 x 400 in an inch program becomes
    // 15240 x 10160 mm.
    bool inch;
    // Expected size in mm: empty when none is found, two values when the thickness is not given.
    // 24 x 12 x 0.75 inch becomes 609.6 x 304.8 x 19.05.
    std::vector<double> size;
    // 0 for zero on the material's surface, 1 for zero on the bed, -1 when the comments do not
    // say.
    int32_t zZero;
  } cases[] = {
      {"(Material: 600.0000 x 400.0000 x 18.0000 mm, Z zero at Top)\nG0 X0", false, {600, 400, 18}, 0},
      {"(Stock)\n(X=24 Y=12 Z=0.75 inch)", false, {609.6, 304.8, 19.05}, -1},
      {"(stock 600x400x18)", false, {}, -1},
      {"(stock 600 x 400)", true, {15240, 10160}, -1},
      {"; workpiece X: 300 Y: 200\n(Z zero on the spoilboard)", false, {300, 200}, 1},
      {"(blank 10\" by 5\")", false, {254, 127}, -1},
      {"(T1 M6 stock)\n(material: 100 80 in)", false, {2540, 2032}, -1},
      {"(Stock)\n(unrelated)\n(X=24 Y=12)", false, {}, -1},
      {"(zero: machine bed)", false, {}, -1},
      {"G0 X1 (stock: X600 Y400 Z-18) (Z0 at bed level)", false, {600, 400}, 1},
  };
  for (const Case& c : cases) {
    HeaderInfo h = gcodeHeaderInfo(c.text, c.inch, 200);
    ASSERT_EQ(h.stockSize.size(), c.size.size()) << c.text;
    for (size_t i = 0; i < c.size.size(); ++i) EXPECT_NEAR(h.stockSize[i], c.size[i], 1e-9) << c.text;
    EXPECT_EQ(h.zZero, c.zZero) << c.text;
  }
  // The last argument limits how many lines are searched; with 1, the comment on the second line
  // is not reached.
  EXPECT_TRUE(gcodeHeaderInfo("G0\n(stock 60 x 40)", false, 1).stockSize.empty());
  EXPECT_EQ(zeroSideOf("Z zero on the spoilboard"), 1);
  EXPECT_EQ(zeroSideOf("Z origin: top of the material"), 0);
  // When both sides are named, the surface wins over the table.
  EXPECT_EQ(zeroSideOf("zero at the table, origin on the surface"), 0);
  // Nested parentheses stay inside the outer comment, and a semicolon takes the rest of the line,
  // parentheses included.
  EXPECT_THAT(commentsOf("G1 (a (b) c) X1 (d) ; e (f)"), ::testing::ElementsAre("a (b) c", "d", "e (f)"));
  auto nums = numbersInComment("X600 Y: -40.5 Z=.5 X 7 T1 M6 600x400 -3");
  // A letter belongs to a number when it touches it or is joined by ':' or '='; after a mere space
  // the number has letter 0, as the 7 does. T1 and M6 yield nothing, and 600x400 yields only 600,
  // which is why "(stock 600x400x18)" has no size.
  std::vector<std::pair<char, double>> want{{'X', 600}, {'Y', -40.5}, {'Z', 0.5}, {0, 7}, {0, 600}, {0, -3}};
  EXPECT_EQ(nums, want);
  EXPECT_EQ(unitScaleOf("size 10 in.", false), 25.4);
  EXPECT_EQ(unitScaleOf("size 10mm", true), 25.4);  // "mm" must stand as its own word
  EXPECT_EQ(unitScaleOf("size (10 mm)", true), 1);
}

Bounds3 box(double x0, double y0, double z0, double x1, double y1, double z1) {
  Bounds3 b;
  b.min = {x0, y0, z0};
  b.max = {x1, y1, z1};
  return b;
}

TEST(StockGuess, FromHeaderAndExtent) {
  HeaderInfo none;
  // X reaches equally far to both sides of zero, so the origin is the centre and each side is
  // twice the farthest reach: 2 * 50 by 2 * 200. The cut is only 3 mm deep, so the default
  // thickness of 18 stays.
  StockGuess g = guessStock(none, box(-50, 0, -3, 50, 200, 5), 0, false, 18);
  EXPECT_TRUE(g.valid);
  EXPECT_EQ(g.origin, Origin::center);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 400);
  EXPECT_EQ(g.zZero, ZZero::materialSurface);
  EXPECT_EQ(g.thickness, 18);
  // An extent only 0.5 mm wide is too small to guess from, and so is an empty one.
  EXPECT_FALSE(guessStock(none, box(0, 0, 0, 0.5, 10, 0), 0, false, 18).valid);
  EXPECT_FALSE(guessStock(none, Bounds3{}, 0, false, 18).valid);

  // Half a millimetre below Y0 does not move the origin off the bottom edge. The cut goes 20 mm
  // deep, more than the default 18, so the thickness follows the cut.
  g = guessStock(none, box(-300, -0.5, -20, 0, 200, 5), 0, true, 18);
  EXPECT_EQ(g.origin, Origin::bottomRight);
  EXPECT_EQ(g.width, 300);
  EXPECT_EQ(g.thickness, 20);
  EXPECT_TRUE(g.inch);
  // Nothing goes below Z0 and the highest sideways cut lies at 12.34, so zero must be on the bed.
  // That height, rounded up to the next 0.1 mm, becomes the thickness: 12.4.
  g = guessStock(none, box(0, -100, 2, 120, 0, 25), 12.34, false, 18);
  EXPECT_EQ(g.origin, Origin::topLeft);
  EXPECT_EQ(g.zZero, ZZero::machineBed);
  EXPECT_NEAR(g.thickness, 12.4, 1e-12);
  // Minus infinity stands for a program without sideways cuts. With no cutting height to go by,
  // zero stays on the surface even though all of Z is positive.
  g = guessStock(none, box(0, -100, 2, 120, 0, 25), -kInf, false, 18);
  EXPECT_EQ(g.zZero, ZZero::materialSurface);

  HeaderInfo h;
  h.stockSize = {600, 400, 18};
  h.zZero = 1;
  g = guessStock(h, box(-300, -200, 0, 300, 200, 30), 18, false, 10);
  EXPECT_EQ(g.origin, Origin::center);
  EXPECT_TRUE(g.sizeFromHeader && g.thicknessFromHeader && g.zZeroFromHeader);
  EXPECT_EQ(g.zZero, ZZero::machineBed);
  EXPECT_EQ(g.overflow, 0);
  h.stockSize = {100, 50};
  // With the size given, the origin is the placement that the extent overruns least. Top right
  // covers X -100 to 0, so reaching X -110 overflows by 10.
  g = guessStock(h, box(-110, -50, 0, 0, 0, 5), 0, false, 10);
  EXPECT_EQ(g.origin, Origin::topRight);
  EXPECT_NEAR(g.overflow, 10, 1e-12);
  EXPECT_FALSE(g.thicknessFromHeader);
  // Ties keep the earlier placement: bottom left and bottom right both overflow by 10.
  g = guessStock(h, box(-10, 0, 0, 10, 50, 0), 0, false, 10);
  EXPECT_EQ(g.origin, Origin::bottomLeft);
  EXPECT_NEAR(g.overflow, 10, 1e-12);
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// A file that cannot be opened reads as empty text, so a wrong path shows up as failed checks on
// the contents.
std::string readData(const char* name) {
  std::ifstream f(std::string(MIRSEL_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A final newline adds no empty last line, but empty lines in between are kept, so that indexes
// match the program's lines: "a\n\nb\n" gives three.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// What the machine jobs compute from a read program before guessing its stock.
void extentOf(const ParsedGcode& g, Bounds3& b, double& maxCutZ) {
  // Stays at minus infinity when no move cuts sideways, which guessStock expects. The bounds are
  // only ever widened, so the caller must pass in a fresh Bounds3.
  maxCutZ = -std::numeric_limits<double>::infinity();
  Vec3 at{0, 0, 0};
  for (const ProgramMove& m : g.moves) {
    b.min = {std::min(b.min.x, m.x), std::min(b.min.y, m.y), std::min(b.min.z, m.z)};
    b.max = {std::max(b.max.x, m.x), std::max(b.max.y, m.y), std::max(b.max.z, m.z)};
    // A straight plunge or retract says nothing about the height of the material, so only feed
    // moves that change X or Y count.
    bool sideways = std::abs(m.x - at.x) > 1e-9 || std::abs(m.y - at.y) > 1e-9;
    if (m.kind != MoveKind::rapid && sideways) maxCutZ = std::max(maxCutZ, m.z);
    // Rapids must update the position too; otherwise a plunge after a rapid would seem to move
    // sideways.
    at = {m.x, m.y, m.z};
  }
}

TEST(HandWrittenPrograms, SignWithStockComment) {
  std::string text = readData("sign.nc");
  std::vector<std::string> lines = splitLines(text);
  std::vector<double> cum = cumulativeLineTimes(lines, 1000, {});
  ASSERT_EQ(cum.size(), 21u);
  // Each chord spans 2 * 20 * sin(pi / 4 / 25), and 25 of them make the factor 1000: 31.41 mm, or
  // about 1.57 s at 1200 mm/min.
  double quarter = 1000 * std::sin(M_PI / 4 / 25) / 1200 * 60;  // 25 chords of a 20 mm quarter circle
  double want = 0.3 + std::sqrt(200.0) / 1000 * 60 + 1.5 + 1.4 + 5 + quarter + 4 + quarter + 5 + 6 + 0.42 +
                std::sqrt(200.0) / 1000 * 60;
  EXPECT_NEAR(cum.back(), want, 1e-9);
  EXPECT_NEAR(cum[8], 0.3 + std::sqrt(200.0) / 1000 * 60 + 1.5, 1e-9);  // through the dwell line
  // Nine lines are done and the elapsed time equals their estimate, so the slowdown is 1 and the
  // plain difference remains.
  EXPECT_NEAR(remainingSeconds(cum, 21, 9, 0, cum[8], false), want - cum[8], 1e-9);

  ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
  EXPECT_TRUE(g.warnings.empty());
  HeaderInfo h = gcodeHeaderInfo(text, g.inch, 200);
  EXPECT_THAT(h.stockSize, ::testing::ElementsAre(300, 200, 12));
  EXPECT_EQ(h.zZero, 0);
  Bounds3 b;
  double maxCutZ;
  extentOf(g, b, maxCutZ);
  StockGuess s = guessStock(h, b, maxCutZ, g.inch, 18);
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.origin, Origin::bottomLeft);
  EXPECT_EQ(s.width, 300);
  // The header's 12 wins over the default of 18 passed in.
  EXPECT_EQ(s.thickness, 12);
  EXPECT_EQ(s.zZero, ZZero::materialSurface);
  EXPECT_TRUE(s.sizeFromHeader && s.thicknessFromHeader && s.zZeroFromHeader);
  EXPECT_EQ(s.overflow, 0);
}

TEST(HandWrittenPrograms, InchProgramWithoutHeader) {
  std::string text = readData("centred_inch.nc");
  std::vector<double> cum = cumulativeLineTimes(splitLines(text), 1000, {});
  // Lengths in mm, with 0.06 s per mm at the default 1000 mm/min. The plunge of 11.43 mm and the
  // outline run at 508 mm/min, which is 20 inches per minute: sides of 101.6 and 50.8 mm take 12
  // and 6 s.
  double want =
      5.08 * 0.06 + std::hypot(50.8, 25.4) * 0.06 + 11.43 / 508 * 60 + 12 + 6 + 12 + 6 + 11.43 * 0.06;
  EXPECT_NEAR(cum.back(), want, 1e-9);
  ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
  EXPECT_TRUE(g.inch);
  HeaderInfo h = gcodeHeaderInfo(text, g.inch, 200);
  EXPECT_TRUE(h.stockSize.empty());
  Bounds3 b;
  double maxCutZ;
  extentOf(g, b, maxCutZ);
  EXPECT_NEAR(maxCutZ, -6.35, 1e-12);
  StockGuess s = guessStock(h, b, maxCutZ, g.inch, 3);
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.origin, Origin::center);
  EXPECT_NEAR(s.width, 101.6, 1e-9);
  EXPECT_NEAR(s.height, 50.8, 1e-9);
  EXPECT_EQ(s.zZero, ZZero::materialSurface);
  // The cut is deeper than the default thickness of 3, so its depth of 0.25 inch is used.
  EXPECT_NEAR(s.thickness, 6.35, 1e-12);
  EXPECT_TRUE(s.inch);
}

}  // namespace
}  // namespace mirsel
