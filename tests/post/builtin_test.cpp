// The built-in posts: each loads clean with its table values, variants differ only where they
// should, and every one writes programs that the reader reads back to the same motion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "post/gcodereader.h"
#include "post/gcodewriter_internal.h"

namespace mirsel {
namespace {

const std::string kFolder = MIRSEL_SOURCE_DIR "/assets/posts";

struct Expected {
  const char* file;
  const char* name;
  const char* ext;
  bool inch;
  double rapid;
  double spinup;
  bool laser;
  int32_t lineStart;
};

// The loading test pairs row i with the i-th listed file, so the rows must keep the listing's
// order, by name without regard to case: Grbl_inch stands before Grbl_Laser_inch, though a capital
// L sorts before i in plain byte order.
const Expected kPosts[] = {
    {"GCode_arcs_mm", "G-Code Arcs (mm) (*.nc)", "nc", false, 3000, 8, false, 0},
    {"Grbl_inch", "Grbl (inch) (*.gcode)", "gcode", true, 3000, 8, false, 0},
    {"Grbl_Laser_inch", "Grbl Laser (inch) (*.gcode)", "gcode", true, 240, 0, true, 0},
    {"Grbl_Laser_mm", "Grbl Laser (mm) (*.gcode)", "gcode", false, 6000, 0, true, 0},
    {"Grbl_Laser_Z_inch", "Grbl Laser with Z (inch) (*.gcode)", "gcode", true, 240, 0, true, 0},
    {"Grbl_Laser_Z_mm", "Grbl Laser with Z (mm) (*.gcode)", "gcode", false, 6000, 0, true, 0},
    {"Grbl_mm", "Grbl (mm) (*.gcode)", "gcode", false, 3000, 8, false, 0},
    {"Laser_M3_mm", "Laser M3 / M5 (mm) (*.nc)", "nc", false, 6000, 0, true, 0},
    {"Mach3_inch", "Mach2/3 ATC Arcs (inch) (*.txt)", "txt", true, 3000, 8, false, 10},
    {"Mach3_mm", "Mach2/3 ATC Arcs (mm) (*.txt)", "txt", false, 3000, 8, false, 10},
    {"OpenBuilds_inch", "OpenBuilds (inch) (*.gcode)", "gcode", true, 3000, 8, false, 0},
    {"OpenBuilds_mm", "OpenBuilds (mm) (*.gcode)", "gcode", false, 3000, 8, false, 0},
};

// Takes the bare file name used in the tables and adds the folder and the extension.
PostDef builtin(const std::string& file) {
  return loadPostFile(kFolder + "/" + file + ".pp", {});
}

TEST(BuiltinPosts, EachLoadsWithItsSettings) {
  std::vector<PostDef> listed = listPostFiles(kFolder, {});
  // Asserted because the loop indexes kPosts by the listing's positions; one file too many would
  // run past the table.
  ASSERT_EQ(listed.size(), std::size(kPosts));
  for (size_t i = 0; i < listed.size(); ++i) {
    const Expected& e = kPosts[i];
    const PostDefData& p = *listed[i];
    SCOPED_TRACE(e.file);
    EXPECT_EQ(p.sourcePath, kFolder + "/" + e.file + ".pp");
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.fileExtension, e.ext);
    EXPECT_EQ(p.inch, e.inch);
    EXPECT_EQ(p.rapidRate, e.rapid);
    EXPECT_EQ(p.spinupTime, e.spinup);
    EXPECT_EQ(p.laserSupport, e.laser);
    EXPECT_EQ(p.lineNumberStart, e.lineStart);
    EXPECT_EQ(p.lineEnding, "\r\n");
    ASSERT_TRUE(p.blocks.find("HEADER"));
    // The header must hold the token itself and not a fixed name, so that the name is filled in
    // when a program is written.
    EXPECT_EQ(p.blocks.find("HEADER")->front().find("(Mirsel - [POST_NAME])") != std::string::npos, true);
    // Every block and VAR is one the writer knows.
    for (const auto& [name, lines] : p.blocks.list) EXPECT_THAT(knownBlockNames(), ::testing::Contains(name));
    for (const VarSpec& v : p.vars) EXPECT_NE(numNameOf(v.name), nnNone) << v.name;
    if (!e.laser) {
      // Posts without laser support share one count, so a VAR lost or doubled in one of them shows
      // up here; laser posts are not held to a number.
      EXPECT_EQ(p.vars.size(), 39u);
    }
  }
}

// The millimetre and inch variants of one controller differ only in names, units and formats.
TEST(BuiltinPosts, InchVariantsDifferOnlyInUnits) {
  // GCode_arcs_mm and Laser_M3_mm have no inch partner in the table of posts and so are not
  // compared.
  const char* pairs[][2] = {{"Grbl_mm", "Grbl_inch"},
                            {"Mach3_mm", "Mach3_inch"},
                            {"OpenBuilds_mm", "OpenBuilds_inch"},
                            {"Grbl_Laser_mm", "Grbl_Laser_inch"},
                            {"Grbl_Laser_Z_mm", "Grbl_Laser_Z_inch"}};
  // Turns a line of the inch variant into what the millimetre one should hold: G20 becomes G21 and
  // " inches)" becomes " mm)". The blanks and punctuation keep other words from matching, and only
  // the first match of each pair in a line is replaced.
  auto unitFree = [](std::string line) {
    for (auto [from, to] :
         {std::pair<const char*, const char*>{"G20", "G21"}, {" inches)", " mm)"}, {" inch,", " mm,"}}) {
      size_t at = line.find(from);
      if (at != std::string::npos) line.replace(at, std::string(from).size(), to);
    }
    return line;
  };
  for (auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    PostDef mm = builtin(pair[0]), in = builtin(pair[1]);
    bool laser = mm->laserSupport;
    ASSERT_EQ(mm->vars.size(), in->vars.size());
    for (size_t i = 0; i < mm->vars.size(); ++i) {
      const VarSpec &a = mm->vars[i], &b = in->vars[i];
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.id, b.id);
      EXPECT_EQ(a.prefix, b.prefix);
      EXPECT_EQ(a.always, b.always);
      EXPECT_EQ(a.multiplier, b.multiplier);
      // An inch is the larger unit and gets one more decimal, but where depends on the post:
      // lengths go from 1.3 to 1.4 in laser posts, rates from 1.1 to 1.2 in the others. Everything
      // else has to keep its format.
      bool rate = a.name == "FEED_RATE" || a.name == "PLUNGE_RATE" || a.name == "CUT_RATE";
      if (laser && !rate && a.name != "POWER") {
        EXPECT_EQ(a.format, "1.3");
        EXPECT_EQ(b.format, "1.4");
      } else if (!laser && rate) {
        EXPECT_EQ(a.format, "1.1");
        EXPECT_EQ(b.format, "1.2");
      } else {
        EXPECT_EQ(a.format, b.format) << a.name;
      }
    }
    ASSERT_EQ(mm->blocks.size(), in->blocks.size());
    for (size_t i = 0; i < mm->blocks.size(); ++i) {
      // Names are compared by index, so the two files must hold their blocks in the same order
      // too.
      EXPECT_EQ(mm->blocks.list[i].first, in->blocks.list[i].first);
      std::vector<std::string> converted;
      for (const std::string& l : in->blocks.list[i].second) converted.push_back(unitFree(l));
      EXPECT_EQ(mm->blocks.list[i].second, converted);
    }
    EXPECT_NE(mm->name, in->name);
    EXPECT_EQ(mm->fileExtension, in->fileExtension);
  }
}

// A rate or power of 0 means that the move sets none of its own. The tool's value then applies,
// such as the mill's 1200 in the Grbl program text below.
Move mv(MoveKind kind, double x, double y, double z, double rate = 0, double power = 0) {
  Move m = newMove(kind, x, y, z, rate);
  m.power = power;
  return m;
}

// The centre is absolute and not an offset from the start: the Pocket arc starts at x -20.5 with
// cx -15.5, and the program gets I5.0000.
Move arc(MoveKind kind, double x, double y, double z, double cx, double cy) {
  Move m = mv(kind, x, y, z);
  m.cx = cx;
  m.cy = cy;
  return m;
}

std::vector<Toolpath> routerFixture() {
  Tool mill = newTool("6mm (flat)", ToolKind::endMill, 6);
  mill->toolNumber = 3;
  mill->feedRate = 1200;
  mill->plungeRate = 400;
  // The name holds a line break. Written out as it is, its second part would land on a line of its
  // own, outside the comment.
  Toolpath a = newToolpath("Profile\n1", "Profile", mill);
  Move drill = mv(MoveKind::plunge, 40, 40, -6);
  // The pause at the bottom must not read back as motion; only the plunge itself counts.
  drill.dwell = 0.5;
  // Each arc starts where the move before it ended, and its centre must be equally far from both
  // ends: a quarter turn of radius 25, a half turn of radius 12.5, then a full one of radius 10.
  a->moves = {mv(MoveKind::rapid, 10, 10, 5),
              mv(MoveKind::plunge, 10, 10, -2),
              mv(MoveKind::feed, 60.125, 10, -2),
              mv(MoveKind::feed, 60.125, 35.5, -2, 800),
              arc(MoveKind::arcCw, 85.125, 10.5, -2, 60.125, 10.5),
              arc(MoveKind::arcCcw, 110.125, 10.5, -2, 97.625, 10.5),
              arc(MoveKind::arcCcw, 110.125, 10.5, -3, 100.125, 10.5),  // a full turn going down
              mv(MoveKind::feed, 110.125, 10.5, 5),
              mv(MoveKind::rapid, 40, 40, 5),
              drill,
              mv(MoveKind::rapid, 40, 40, 5)};
  Toolpath b = newToolpath("Pocket", "Pocket", mill);
  // Adds negative coordinates, a half turn that sinks from -1.5 to -2.5, and 0.0004, which shows
  // with four decimals but rounds to zero with three.
  b->moves = {mv(MoveKind::rapid, -20.5, -7.25, 5), mv(MoveKind::feed, -20.5, -7.25, -1.5),
              arc(MoveKind::arcCw, -10.5, -7.25, -2.5, -15.5, -7.25), mv(MoveKind::feed, -0.0004, 0.0004, -2.5),
              mv(MoveKind::rapid, -0.0004, 0.0004, 5)};
  return {a, b};
}

std::vector<Toolpath> laserFixture() {
  Tool beam = newTool("Diode", ToolKind::laser, 0.2);
  beam->toolNumber = 1;
  beam->feedRate = 3000;
  beam->power = 40;
  Toolpath l = newToolpath("Engrave", "Profile", beam);
  // Everything stays at Z 0, so posts with and without Z words yield the same moves. One cut asks
  // for power 75.5 and the last for 10; the others fall back on the beam's 40.
  l->moves = {mv(MoveKind::rapid, 5, 5, 0),           mv(MoveKind::feed, 25, 5, 0),
              mv(MoveKind::feed, 25, 25, 0, 0, 75.5), arc(MoveKind::arcCcw, 5, 25, 0, 15, 25),
              arc(MoveKind::arcCw, 5, 45, 0, 5, 35),  mv(MoveKind::rapid, 50, 50, 0),
              mv(MoveKind::feed, 60, 50, 0, 1500, 10)};
  return {l};
}

struct Want {
  MoveKind kind;
  Vec3 end;
  double cx, cy;
  double power;  // laser power asked for, -1 for none
};

// The motion a post must produce for the toolpaths: moves that stand still (in the axes the post
// writes) vanish, rises through a retract block read back as rapids.
std::vector<std::vector<Want>> expectedMotion(const PostDefData& post, const std::vector<Toolpath>& tps,
                                              const GcodeJob& job, bool writesZ) {
  bool retract = hasBlock(post, "RETRACT_MOVE");
  std::vector<std::vector<Want>> out;
  // The position starts at home and runs on from one toolpath to the next, so the first move of
  // the second is measured from the end of the first.
  Vec3 at{job.homeX, job.homeY, job.homeZ};
  for (const Toolpath& tp : tps) {
    std::vector<Want> w;
    for (const Move& m : tp->moves) {
      bool stillXY = std::abs(m.x - at.x) <= 1e-9 && std::abs(m.y - at.y) <= 1e-9;
      // A post without Z words cannot show a change of height, so a move straight up or down
      // counts as standing still there.
      bool still = stillXY && (!writesZ || std::abs(m.z - at.z) <= 1e-9);
      // Every arc is motion: one that ends where it starts is a full turn.
      bool isArc = m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw;
      if (!still || isArc) {
        // A program has no separate plunge: it is written as a linear cut and reads back as a
        // feed.
        MoveKind kind = m.kind == MoveKind::plunge ? MoveKind::feed : m.kind;
        // The Profile path rises from -3 to 5 at (110.125, 10.5) as a feed. With a retract block
        // that becomes a rapid; without one it stays a feed.
        if (m.kind == MoveKind::feed && stillXY && m.z > at.z && retract) kind = MoveKind::rapid;
        double power = m.kind == MoveKind::rapid ? 0 : (m.power > 0 ? m.power : tp->tool->power);
        w.push_back({kind, {m.x, m.y, m.z}, m.cx, m.cy, power});
      }
      // Updated for moves that were left out too, so that the next one is measured from the
      // toolpath's true position.
      at = {m.x, m.y, m.z};
    }
    out.push_back(std::move(w));
  }
  return out;
}

// Returns the program, for checks of its text.
std::string checkRoundTrip(const std::string& file, const std::vector<Toolpath>& tps) {
  SCOPED_TRACE(file);
  PostDef post = builtin(file);
  GcodeJob job;
  job.fileName = "fixture";
  job.xLength = 200;
  job.yLength = 100;
  job.zLength = 12;
  // Home differs from the first point of every fixture, so the first rapid is real motion and is
  // not dropped.
  job.homeX = 1;
  job.homeY = 2;
  job.homeZ = 20;
  job.safeZ = 5;
  MappedGcode g = generateMapped(post, tps, job, "fixture.nc", {});
  ParsedGcode read = parseGcodeProgram(g.text, {0, 0, 0});
  EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
  EXPECT_EQ(read.inch, post->inch);
  bool writesZ = !varIdOf(*post, "Z_POSITION").empty();
  bool laserPost = post->laserSupport;
  // Each tolerance lies just above half of the last decimal written. Four decimals of an inch are
  // off by up to 0.00005 in, which is 0.00127 mm; three decimals of a millimetre by 0.0005, and
  // four by 0.00005.
  double tol = post->inch ? 0.0015 : (laserPost ? 0.0006 : 0.00006);
  auto want = expectedMotion(*post, tps, job, writesZ);
  EXPECT_EQ(g.segments.size(), tps.size());
  // ASSERT macros need a function that returns void, so here a wrong count is reported and the
  // function left before anything is indexed by it.
  if (g.segments.size() != tps.size()) return g.text;
  for (size_t s = 0; s < g.segments.size(); ++s) {
    std::vector<ProgramMove> got;
    // Moves count lines from 1 and segments from 0, hence the - 1. Moves outside the segments,
    // such as those from and to home, belong to no toolpath and are passed over.
    for (const ProgramMove& m : read.moves)
      if (m.line - 1 >= g.segments[s].firstLine && m.line - 1 <= g.segments[s].lastLine) got.push_back(m);
    EXPECT_EQ(got.size(), want[s].size()) << "toolpath " << s;
    if (got.size() != want[s].size()) return g.text;
    for (size_t i = 0; i < got.size(); ++i) {
      const Want& w = want[s][i];
      const ProgramMove& m = got[i];
      SCOPED_TRACE("move " + std::to_string(i));
      EXPECT_EQ(m.kind, w.kind);
      EXPECT_NEAR(m.x, w.end.x, tol);
      EXPECT_NEAR(m.y, w.end.y, tol);
      if (writesZ) {
        EXPECT_NEAR(m.z, w.end.z, tol);
      }
      if (w.kind == MoveKind::arcCw || w.kind == MoveKind::arcCcw) {
        // The centre is read as a rounded start plus a rounded offset, so two errors can add up
        // and the tolerance is doubled.
        EXPECT_NEAR(m.cx, w.cx, 2 * tol);
        EXPECT_NEAR(m.cy, w.cy, 2 * tol);
      }
      if (laserPost && w.kind != MoveKind::rapid) {
        // Laser power is written times ten: 40 reads back as 400 and 75.5 as 755.
        EXPECT_EQ(m.spindle, std::round(w.power * 10)) << "laser power";
      }
      // Only a post with a JET_TOOL_OFF block has to show zero power on rapids; for other laser
      // posts the value is left unchecked.
      if (laserPost && w.kind == MoveKind::rapid && hasBlock(*post, "JET_TOOL_OFF")) {
        EXPECT_EQ(m.spindle, 0);
      }
    }
  }
  return g.text;
}

// Arcs that end where they start: a full turn, a full turn going down (a helical ramp entry), and
// an arc whose end differs from its start by less than the post writes.
std::vector<Toolpath> fullTurnFixture(bool laser) {
  Tool tool = laser ? newTool("Diode", ToolKind::laser, 0.2) : newTool("6mm (flat)", ToolKind::endMill, 6);
  tool->toolNumber = 1;
  tool->feedRate = 1200;
  tool->plungeRate = 400;
  tool->power = 40;
  Toolpath t = newToolpath("Circles", "Profile", tool);
  // The mill comes down from 5 to -0.5, while the laser is at -1 already, so its first feed stands
  // still and is expected to vanish. Going on to z2 makes the second arc a descent in both cases.
  const double z0 = laser ? -1 : 5, z1 = laser ? -1 : -0.5, z2 = laser ? -1.5 : -1;
  // The third arc ends 0.00003 beside its start, less than four decimals can show, so both points
  // are written alike. The last arc climbs from z2 back to z1.
  t->moves = {mv(MoveKind::rapid, 10, 10, z0),
              mv(MoveKind::feed, 10, 10, z1),
              arc(MoveKind::arcCw, 10, 10, z1, 10, 0),
              arc(MoveKind::arcCcw, 10, 10, z2, 8.5, 10),
              arc(MoveKind::arcCw, 10.00003, 10, z2, 10, -20),
              mv(MoveKind::feed, 30, 10, z2),
              arc(MoveKind::arcCcw, 30, 10, z1, 30, 15),
              mv(MoveKind::rapid, 30, 10, 5)};
  return {t};
}

// The words of the line that a move was read from.
std::vector<CodeWord> wordsOfLine(const std::string& text, int32_t line) {
  // Lines count from 1, so line - 1 breaks are stepped over; a number beyond the end of the text
  // gives an empty list.
  size_t p = 0;
  for (int32_t k = 1; k < line && p != std::string::npos; ++k) {
    p = text.find('\n', p);
    if (p != std::string::npos) ++p;
  }
  std::vector<CodeWord> words;
  if (p == std::string::npos) return words;
  // On a last line without a break the length comes out huge, and substr cuts it at the end of the
  // text.
  codeWords(codeOfLine(text.substr(p, text.find('\n', p) - p)), words);
  return words;
}

// Every post writes X and Y on every arc, so that controllers (Grbl refuses an arc without axis
// words, or without one in the plane) cut full turns; the posts that write Z write it on an arc
// that changes Z.
TEST(BuiltinPosts, ArcsEndingAtTheirStartWriteTheirEnd) {
  for (const Expected& e : kPosts) {
    SCOPED_TRACE(e.file);
    std::vector<Toolpath> tps = fullTurnFixture(e.laser);
    std::string text = checkRoundTrip(e.file, tps);
    PostDef post = builtin(e.file);
    const bool writesZ = !varIdOf(*post, "Z_POSITION").empty();
    // checkRoundTrip hands back only the text, so it is parsed again here to get each arc's line
    // number.
    ParsedGcode read = parseGcodeProgram(text, {0, 0, 0});
    int arcs = 0;
    double z = 0;
    for (const ProgramMove& m : read.moves) {
      if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
        ++arcs;
        std::string letters;
        for (const CodeWord& w : wordsOfLine(text, m.line)) letters += w.letter;
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + letters);
        EXPECT_NE(letters.find('X'), std::string::npos);
        EXPECT_NE(letters.find('Y'), std::string::npos);
        if (writesZ && std::abs(m.z - z) > 1e-9) {
          EXPECT_NE(letters.find('Z'), std::string::npos);
        }
      }
      z = m.z;
    }
    // An arc that was lost or written as a line would skip the letter checks, so the count makes
    // sure that all four came through.
    EXPECT_EQ(arcs, 4);
  }
}

TEST(BuiltinPosts, ProgramsReadBackToTheSameMotion) {
  for (const Expected& e : kPosts) {
    // The laser fixture goes through every post, the router fixture only through those without
    // laser support.
    if (!e.laser) checkRoundTrip(e.file, routerFixture());
    checkRoundTrip(e.file, laserFixture());
  }
}

TEST(BuiltinPosts, GrblProgramText) {
  GcodeJob job;
  job.fileName = "Sign";
  job.xLength = 600;
  job.yLength = 400;
  job.zLength = 18;
  job.homeZ = 20;
  std::string text = gcodeText(builtin("Grbl_mm"), {routerFixture()[1]}, job, "", {});
  std::vector<std::string> lines;
  for (size_t p = 0; p < text.size();) {
    // The loop relies on CR LF after each line, the last included: where none is found e is npos,
    // and e + 2 would wrap to 1.
    size_t e = text.find("\r\n", p);
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  ASSERT_GE(lines.size(), 14u);
  // A round bracket inside a comment would end it early, so those of the post's name come out
  // square.
  EXPECT_EQ(lines[0], "(Mirsel - Grbl [mm] [*.gcode])");
  EXPECT_EQ(lines[1], "(File: Sign)");
  EXPECT_EQ(lines[3], "(Material: 600.0000 x 400.0000 x 18.0000 mm, Z zero at Top)");
  EXPECT_EQ(lines[5], "(Tool: T3 : 6mm [flat])");
  // The first feed goes straight down and so gets the plunge rate, F400.0, though its kind is
  // feed. The last cut names no Z because the height stays at -2.5, and the rise to 5 is written
  // as a rapid with Z alone.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.end()),
              ::testing::ElementsAre("G21", "G90", "G17", "G0Z20.0000", "G0X0.0000Y0.0000", "M3S18000",
                                     "G4P8.0", "(Toolpath: Pocket)", "M3S18000", "G0X-20.5000Y-7.2500Z5.0000",
                                     "G1Z-1.5000F400.0", "G2X-10.5000Y-7.2500Z-2.5000I5.0000J0.0000F1200.0",
                                     "G1X-0.0004Y0.0004F1200.0", "G0Z5.0000", "G0Z20.0000",
                                     "G0X0.0000Y0.0000", "M5", "M30"));
}

}  // namespace
}  // namespace mirsel
