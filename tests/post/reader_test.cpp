// Reading G-code programs back: modal state, arcs by centre and radius, unreadable lines.
#include "post/gcodereader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "post/gcodetime.h"

namespace mirsel {
namespace {

constexpr double kPi = 3.141592653589793;

ParsedGcode read(const std::string& text, Vec3 start = {0, 0, 0}) {
  return parseGcodeProgram(text, start);
}

TEST(Reader, ModalStateTable) {
  struct Case {
    const char* program;
    MoveKind kind;
    double x, y, z, feed;
    int32_t line;
  } cases[] = {
      {"G0 X10 Y5 (move) ; rapid", MoveKind::rapid, 10, 5, 7, 0, 1},
      {"X10", MoveKind::feed, 10, 0, 7, 0, 1},
      {"G20 G1 X1 F10", MoveKind::feed, 25.4, 0, 7, 254, 1},
      // A line's modal words hold for the whole line, wherever they stand in it.
      {"X1 G20", MoveKind::feed, 25.4, 0, 7, 0, 1},
      {"G0 X1 G20", MoveKind::rapid, 25.4, 0, 7, 0, 1},
      {"G0 X10\nG1 X5 G91", MoveKind::feed, 15, 0, 7, 0, 2},
      {"G0 X10\nX5 F3 G20 G91", MoveKind::rapid, 10 + 5 * 25.4, 0, 7, 3 * 25.4, 2},
      // Blanks and tabs inside words are passed over.
      {"G1 X 20 Y 15 F 300", MoveKind::feed, 20, 15, 7, 300, 1},
      {"G 0 X - 1 2 . 5\tY+ 2", MoveKind::rapid, -12.5, 2, 7, 0, 1},
      // Program end restores G1 and absolute positions; units and feed stay.
      {"G91 G0 X5\nM30\nX1", MoveKind::feed, 1, 0, 7, 0, 3},
      {"G91 G0 X5 F20 M2\nG0 X1", MoveKind::rapid, 1, 0, 7, 20, 2},
      {"G20 G91\nM30\nG0 X1", MoveKind::rapid, 25.4, 0, 7, 0, 3},
      {"G91\nG0 X5\nm30 (end)\nG0 Z20", MoveKind::rapid, 5, 0, 20, 0, 4},
      {"G91\nX1\nX1", MoveKind::feed, 2, 0, 7, 0, 3},
      {"G91 X1 X2", MoveKind::feed, 2, 0, 7, 0, 1},
      {"g0 z-1.5\n\n%\n(just a comment)\ng1 x+3 y-.5", MoveKind::feed, 3, -0.5, -1.5, 0, 5},
      {"G1 F100\nG21 (units) Y2\nG0 G1 G0 X4", MoveKind::rapid, 4, 2, 7, 100, 3},
      {"G90 G91 Z1", MoveKind::feed, 0, 0, 8, 0, 1},
      {"N10 T1 M6 H1 P3 G1 X1", MoveKind::feed, 1, 0, 7, 0, 1},
      {"G1 X1\r\nG1 X2\r\n", MoveKind::feed, 2, 0, 7, 0, 2},
  };
  for (const Case& c : cases) {
    ParsedGcode g = read(c.program, {0, 0, 7});
    EXPECT_FALSE(g.moves.empty()) << c.program;
    if (g.moves.empty()) continue;
    const ProgramMove& m = g.moves.back();
    EXPECT_EQ(m.kind, c.kind) << c.program;
    EXPECT_DOUBLE_EQ(m.x, c.x) << c.program;
    EXPECT_DOUBLE_EQ(m.y, c.y) << c.program;
    EXPECT_DOUBLE_EQ(m.z, c.z) << c.program;
    EXPECT_DOUBLE_EQ(m.feed, c.feed) << c.program;
    EXPECT_EQ(m.line, c.line) << c.program;
    EXPECT_TRUE(g.warnings.empty()) << c.program << ": " << g.warnings.front();
  }
  // The spindle stops at program end and stays off for the moves after it.
  ParsedGcode ended = read("M3 S1000\nG1 X1\nM30\nG1 X2");
  ASSERT_EQ(ended.moves.size(), 2u);
  EXPECT_EQ(ended.moves[0].spindle, 1000);
  EXPECT_EQ(ended.moves[1].spindle, 0);
  EXPECT_TRUE(read("G20\nG1 X1").inch);
  EXPECT_FALSE(read("G20\nG21").inch);
}

TEST(Reader, UnreadableLinesAreWarnedAndSkipped) {
  ParsedGcode g = read("G1 X1,5\nG1 X\nG1 X1-2\nG1 X..\nG1 #1\nG1 X3 (fine)\nG1 X4\rG1 X5");
  EXPECT_THAT(g.warnings,
              ::testing::ElementsAre("line 1: cannot parse 'G1 X1,5'", "line 2: cannot parse 'G1 X'",
                                     "line 3: cannot parse 'G1 X1-2'", "line 4: cannot parse 'G1 X..'",
                                     "line 5: cannot parse 'G1 #1'", "line 7: cannot parse 'G1 X4\rG1 X5'"));
  ASSERT_EQ(g.moves.size(), 1u);
  EXPECT_EQ(g.moves[0].x, 3);
  EXPECT_EQ(g.moves[0].line, 6);
  // A line that does not read changes no state either.
  ParsedGcode h = read("G91 G20 X1,0\nX1");
  EXPECT_EQ(h.moves[0].x, 1);
  EXPECT_FALSE(h.inch);
}

TEST(Reader, ArcCentres) {
  struct Case {
    const char* program;
    MoveKind kind;
    double cx, cy;
    const char* warning;
  } cases[] = {
      {"G2 X10 Y0 R5", MoveKind::arcCw, 5, 0, nullptr},
      {"G2 X10 Y0 R4", MoveKind::arcCw, 5, 0, "line 1: impossible arc radius"},
      {"G2 X10 Y0", MoveKind::arcCw, 5, 0, "line 1: arc without I/J or R"},
      {"G3 X0 Y0 I5 J0", MoveKind::arcCcw, 5, 0, nullptr},
      {"G2 X10 Y10 R10", MoveKind::arcCw, 10, 0, nullptr},
      {"G3 X10 Y10 R10", MoveKind::arcCcw, 0, 10, nullptr},
      {"G3 X10 Y10 R-10", MoveKind::arcCcw, 10, 0, nullptr},
      {"G90.1 G2 X10 Y0 I5", MoveKind::arcCw, 5, 0, nullptr},
      {"G90.1\nG91.1 G2 X10 Y0 I5", MoveKind::arcCw, 5, 0, nullptr},
      {"G20 G2 X1 Y0 J-1", MoveKind::arcCw, 0, -25.4, nullptr},
      {"G2 X0 Y0 R3", MoveKind::arcCw, 0, 0, "line 1: impossible arc radius"},
  };
  for (const Case& c : cases) {
    ParsedGcode g = read(c.program);
    ASSERT_EQ(g.moves.size(), 1u) << c.program;
    EXPECT_EQ(g.moves[0].kind, c.kind) << c.program;
    EXPECT_NEAR(g.moves[0].cx, c.cx, 1e-9) << c.program;
    EXPECT_NEAR(g.moves[0].cy, c.cy, 1e-9) << c.program;
    if (c.warning)
      EXPECT_THAT(g.warnings, ::testing::ElementsAre(c.warning)) << c.program;
    else
      EXPECT_TRUE(g.warnings.empty()) << c.program;
  }
}

TEST(Reader, SpindleFollowsM3AndM5) {
  ParsedGcode g = read("M3 S12000\nG1 X5\nM5\nG1 X6\nS9000 M4 G0 X7\nM30\nX8");
  ASSERT_EQ(g.moves.size(), 4u);
  EXPECT_EQ(g.moves[0].spindle, 12000);
  EXPECT_EQ(g.moves[1].spindle, 0);
  EXPECT_EQ(g.moves[2].spindle, 9000);
  EXPECT_EQ(g.moves[3].spindle, 0);
}

// Machine coordinates, returns home and block delete, as Grbl 1.1h runs them (the grbl tests
// check such programs line by line against its simulator).
TEST(Reader, MachineCoordinatesHomeAndBlockDelete) {
  struct Case {
    const char* program;
    struct Want {
      MoveKind kind;
      double x, y, z;
    };
    std::vector<Want> moves;
    size_t warnings;
  } cases[] = {
      // G53 ignores the work offset (here G92's) and the distance mode.
      {"G0 Z2\nG92 Z5\nG53 G0 Z-1", {{MoveKind::rapid, 0, 0, 2}, {MoveKind::rapid, 0, 0, 2}}, 0},
      {"G91 G53 G1 X1 F100", {{MoveKind::feed, 1, 0, 0}}, 0},
      // Refused whole in an arc mode: nothing changes, not even the motion mode.
      {"G53 G2 X1 Y1 R5\nX2", {{MoveKind::feed, 2, 0, 0}}, 1},
      // G28: to the intermediate point, then home (machine zero) on the named axes only.
      {"G0 X5 Y3 Z2\nG28 G91 Z0", {{MoveKind::rapid, 5, 3, 2}, {MoveKind::rapid, 5, 3, 2}, {MoveKind::rapid, 5, 3, 0}}, 0},
      {"G0 X5 Y3 Z2\nG28", {{MoveKind::rapid, 5, 3, 2}, {MoveKind::rapid, 0, 0, 0}}, 0},
      {"G0 X2 Y1 Z3\nG28.1\nG0 X0 Y0 Z0\nG28", {{MoveKind::rapid, 2, 1, 3}, {MoveKind::rapid, 0, 0, 0}, {MoveKind::rapid, 2, 1, 3}}, 0},
      // Work offsets shift what the words mean, and the position the reader reports.
      {"G0 X3 Y2\nG10 L20 P2 X0 Y0\nG55\nG1 X2 F10", {{MoveKind::rapid, 3, 2, 0}, {MoveKind::feed, 2, 0, 0}}, 0},
      // Block delete: every "/" is passed over and the line runs.
      {"/G0 X4\n/ G1 Y2 F300\nG0 X1 /Y3", {{MoveKind::rapid, 4, 0, 0}, {MoveKind::feed, 4, 2, 0}, {MoveKind::rapid, 1, 3, 0}}, 0},
  };
  for (const Case& c : cases) {
    ParsedGcode g = read(c.program);
    EXPECT_EQ(g.warnings.size(), c.warnings) << c.program;
    ASSERT_EQ(g.moves.size(), c.moves.size()) << c.program;
    for (size_t k = 0; k < c.moves.size(); ++k) {
      EXPECT_EQ(g.moves[k].kind, c.moves[k].kind) << c.program << " move " << k;
      EXPECT_DOUBLE_EQ(g.moves[k].x, c.moves[k].x) << c.program << " move " << k;
      EXPECT_DOUBLE_EQ(g.moves[k].y, c.moves[k].y) << c.program << " move " << k;
      EXPECT_DOUBLE_EQ(g.moves[k].z, c.moves[k].z) << c.program << " move " << k;
    }
  }
}

TEST(Reader, CodeOfLine) {
  EXPECT_EQ(codeOfLine("g1 x1 (a (nested) note) y2 ; tail (x)"), "G1X1Y2");
  EXPECT_EQ(codeOfLine("\tM3\tS100 )stray"), "M3S100STRAY");
  EXPECT_EQ(codeOfLine(""), "");
}

// Lines held apart read as their text joined with a line feed after each: the same moves, the same
// warnings with the same line numbers, whether the moves are listed or handed to a sink.
TEST(Reader, LinesHeldApartReadAsTheirJoinedText) {
  const std::vector<std::vector<std::string>> programs = {
      {"G21 G90", "G0 X1 Y2\r", "", "%", "G1 Z-1 F300", "G2 X5 Y2 R2", "bad line", "G28 X0", "/G1 X3", "M30"},
      {"G20", "G91 G1 X1 F10", "G3 X1 Y1", "G53 G2 X1", "G92 X0", "G0 X2"},
      {""},
  };
  for (const std::vector<std::string>& lines : programs) {
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    SCOPED_TRACE(joined);
    const ParsedGcode whole = read(joined, {1, 2, 3});
    const auto lineAt = [&lines](size_t i) { return std::string_view(lines[i]); };
    const ParsedGcode apart = parseGcodeLines(lines.size(), lineAt, {1, 2, 3});
    std::vector<ProgramMove> handed;
    const ParsedGcode sunk =
        parseGcodeLines(lines.size(), lineAt, {1, 2, 3}, {[&handed](const ProgramMove& m) { handed.push_back(m); }});
    EXPECT_TRUE(sunk.moves.empty());
    const std::vector<ProgramMove>* const readings[] = {&apart.moves, &handed};
    for (const std::vector<ProgramMove>* moves : readings) {
      ASSERT_EQ(moves->size(), whole.moves.size());
      for (size_t k = 0; k < moves->size(); ++k) {
        const ProgramMove &a = (*moves)[k], &b = whole.moves[k];
        EXPECT_EQ(std::tie(a.kind, a.x, a.y, a.z, a.cx, a.cy, a.feed, a.line, a.spindle),
                  std::tie(b.kind, b.x, b.y, b.z, b.cx, b.cy, b.feed, b.line, b.spindle));
      }
    }
    EXPECT_EQ(apart.warnings, whole.warnings);
    EXPECT_EQ(sunk.warnings, whole.warnings);
    EXPECT_EQ(apart.inch, whole.inch);
  }
}

// A line marked plain neither stops the machine nor dwells, as the time estimate reads it; the
// usual motion lines are marked, so that the estimate need not read them again.
TEST(Reader, PlainLinesNeitherStopNorDwell) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"G1 X1 Y2 F300", true}, {"g0x1", true},         {"G2 X5 Y2 R2", true},   {"G43 H1", true},
      {"M0", false},           {"G4 P1", false},       {"G04P0.5", false},      {"M3 S1000", false},
      {"G1 X1 (M0)", true},    {"%M0", false},         {"/M0", false},          {"G1 X1 / M0", false},
      {"G4.0000000001", false}, {"G1 X1 M30", false},  {"bad line", false},     {"", false},
      {"G53 G2 X1", true},     {"G1 X1 ; M2", true},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.first);
  const ParsedGcode parsed =
      parseGcodeLines(lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); }, {0, 0, 0},
                      {{}, true});
  ASSERT_EQ(parsed.plainLines.size(), lines.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    EXPECT_EQ(parsed.plainLines[i] != 0, cases[i].second);
    if (parsed.plainLines[i]) {
      EXPECT_FALSE(stopsMotion(cases[i].first));
      EXPECT_EQ(dwellSeconds(cases[i].first), 0);
    }
  }
  EXPECT_TRUE(parseGcodeLines(lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); }, {0, 0, 0})
                  .plainLines.empty());
}

TEST(Reader, ArcPoints) {
  std::vector<Vec3> quarter = arcPoints({10, 0, 0}, {0, 10, -4}, 0, 0, false);
  ASSERT_EQ(quarter.size(), 18u);
  EXPECT_EQ(quarter.back().x, 0);
  EXPECT_EQ(quarter.back().z, -4);
  for (const Vec3& p : quarter) EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
  EXPECT_NEAR(quarter[8].z, -2, 1e-12);
  // The same end point is a full turn, either way round.
  std::vector<Vec3> full = arcPoints({0, 0, 0}, {0, 0, 0}, 5, 0, false);
  EXPECT_EQ(full.size(), 50u);               // 2π / (2·acos(1 − 0.01/5)) pieces, rounded up
  EXPECT_LT(full[full.size() / 4].y, -4.9);  // counter-clockwise from the leftmost point goes down first
  std::vector<Vec3> cw = arcPoints({0, 0, 0}, {0, 0, 0}, 5, 0, true);
  EXPECT_EQ(cw.size(), full.size());
  EXPECT_NEAR(cw[cw.size() / 4].y, -full[full.size() / 4].y, 1e-6);
  // Tiny and huge radii stay within the piece limits.
  EXPECT_EQ(arcPoints({0.001, 0, 0}, {-0.001, 0, 0}, 0, 0, false).size(), 1u);
  EXPECT_EQ(arcPoints({1e6, 0, 0}, {1e6, 0, 0}, 0, 0, true).size(), 1000u);
  double sweep = kPi / 2;
  EXPECT_EQ(static_cast<size_t>(std::ceil(sweep / (2 * std::acos(0.999)))), 18u);
}

}  // namespace
}  // namespace mirsel
