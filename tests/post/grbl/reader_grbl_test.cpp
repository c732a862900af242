// The G-code reader against Grbl 1.1h: programs of machine-coordinate moves (G53), returns to the
// stored home positions (G28, G30), work offsets (G10, G54 to G59, G92) and block delete, run
// line by line through the firmware's simulator, whose status reports after each line give the
// work and machine positions. Every line the reader moves on must end where the controller
// stands; on every other line the controller must not have moved.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "post/gcodereader.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

struct Program {
  const char* what;
  std::vector<std::string> lines;
};

// "X Y Z" per line, or "error N" for a line the controller refused.
std::vector<std::string> grblPositions(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  const std::string file = testsupport::scratchPath(name + ".nc");
  testsupport::writeFile(file, text);
  std::string out, err;
  const int status = testsupport::runTool(
      {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/grbl_positions.py", MIRSEL_GRBL_SIM, file}, &out, &err);
  std::remove(file.c_str());
  EXPECT_EQ(status, 0) << err;
  std::vector<std::string> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

TEST(ReaderAgainstGrbl, EveryLineEndsWhereTheControllerStands) {
  const std::vector<Program> programs = {
      {"machine coordinates",
       {"G21 G90", "G0 X5 Y3 Z2", "G92 Z5", "G53 G0 Z-1", "G91 G53 G1 X1 F500", "G53 Y-2", "G90 G0 Z1",
        "G53 G2 X1 Y1 R5", "G1 X2", "G20", "G53 G0 X0.5", "G21 G0 X0 Y0 Z0"}},
      {"returns home",
       {"G0 X5 Y3 Z2", "G28 G91 Z0", "G90 G28 X1", "G0 X4 Y4 Z4", "G28", "G0 X2 Y1 Z3", "G28.1", "G0 X0 Y0 Z0",
        "G91 G28 X1 Y1", "G90 G0 X6 Y6 Z6", "G30 Z7", "G0 X1 Y2 Z-1", "G30.1", "G0 X0", "G30", "G92 X10 Y10 Z10",
        "G28 Z0", "G28"}},
      {"work offsets",
       {"G0 X3 Y2 Z1", "G10 L2 P1 X1 Y1", "G10 L20 P2 X0 Y0 Z0", "G55", "G1 X2 Y2 F800", "G10 L20 P0 Z4",
        "G54 G0 X0 Y0", "G56 X1", "G92 X0 Y0", "G0 X2 Z2", "G92.1", "G55 G91 X1", "M30", "G0 X1 Y1"}},
      {"block delete",
       {"/G0 X4", "/ G1 Y2 F300", "G0 X1 /Y3", "/(a comment) G0 Z-2", "  /G0 X0 Y0 Z0"}},
  };
  int index = 0;
  for (const Program& p : programs) {
    const std::vector<std::string> grbl = grblPositions(p.lines, "grbl" + std::to_string(index++));
    ASSERT_EQ(grbl.size(), p.lines.size()) << p.what;
    std::string text;
    for (const std::string& l : p.lines) text += l + "\n";
    const ParsedGcode read = parseGcodeProgram(text, {0, 0, 0});
    Vec3 at{0, 0, 0};
    Vec3 machineBefore{0, 0, 0};
    size_t move = 0;
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const int32_t lineNo = int32_t(i) + 1;
      bool moved = false;
      while (move < read.moves.size() && read.moves[move].line == lineNo) {
        at = {read.moves[move].x, read.moves[move].y, read.moves[move].z};
        moved = true;
        ++move;
      }
      bool warned = false;
      for (const std::string& w : read.warnings) warned = warned || w.rfind("line " + std::to_string(lineNo) + ":", 0) == 0;
      const std::string context = std::string(p.what) + ", line " + std::to_string(lineNo) + " '" + p.lines[i] + "'";
      if (grbl[i].rfind("error", 0) == 0) {
        EXPECT_TRUE(warned) << context << ": the controller refuses it (" << grbl[i] << ")";
        EXPECT_FALSE(moved) << context;
        continue;
      }
      EXPECT_FALSE(warned) << context;
      std::istringstream f(grbl[i]);
      Vec3 work{NAN, NAN, NAN}, machine{NAN, NAN, NAN};
      f >> work.x >> work.y >> work.z >> machine.x >> machine.y >> machine.z;
      // The controller counts in steps of 1/250 mm.
      if (moved) {
        // The reader's moves are in work coordinates: where the line's last move ends.
        EXPECT_NEAR(at.x, work.x, 0.005) << context;
        EXPECT_NEAR(at.y, work.y, 0.005) << context;
        EXPECT_NEAR(at.z, work.z, 0.005) << context;
      } else {
        // No move read: the machine must not have moved either (offsets may have changed).
        EXPECT_NEAR(machine.x, machineBefore.x, 0.005) << context << ": the controller moved";
        EXPECT_NEAR(machine.y, machineBefore.y, 0.005) << context << ": the controller moved";
        EXPECT_NEAR(machine.z, machineBefore.z, 0.005) << context << ": the controller moved";
      }
      machineBefore = machine;
    }
  }
}

}  // namespace
}  // namespace mirsel
