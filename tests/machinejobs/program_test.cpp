// The line rules, the preparation of a G-code file into a job and the job's time estimate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machinejobs/program.h"
#include "post/gcodetime.h"
#include "toolpaths/timeplan.h"

namespace mirsel {
namespace {

// Checks how G-code text becomes a job, from rules for a single line up to whole programs.
// Preparation splits the text, puts marker lines in for pauses and tool changes, gives the lines
// tool slots and estimates times. From the kept lines come sendLines, the texts that are not
// empty, and codeLines, the indices of those that are no marker; lineTimes runs parallel to
// codeLines. The tests rebuild these results by hand or by a second route and compare, starting
// from shared options that each one alters.
Tool numberedTool(const std::string& name, int32_t number, double diameter = 3) {
  Tool t = newTool(name, ToolKind::endMill, diameter);
  t->toolNumber = number;
  return t;
}

// The default tool stands in where neither a pick nor the library has the number, so finding its
// name in a result shows that nothing matched.
PrepareOptions plainOptions() {
  PrepareOptions o;
  o.name = "job";
  o.path = "/tmp/job.gcode";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  return o;
}

// A pause is a line like the others except for its first byte, which is what tells it from code.
std::string marker(const std::string& message) { return std::string(1, kPauseMarker) + message; }

std::vector<std::string> texts(const JobProgram& p) {
  std::vector<std::string> out;
  for (const ProgramLine& l : p.lines) out.push_back(l.text);
  return out;
}

TEST(LineRules, WordsToolNumbersPausesAndComments) {
  struct WordCase {
    const char* line;
    const char* word;
    bool has;
  };
  // Numbers compare by value, so M06 and M006 are M6, while M60 and M6.1 are not. A letter
  // directly before the word spoils it, as in AM6, but a digit does not, as in T1M6. A number too
  // large to hold is passed over and the search goes on behind it.
  for (const WordCase& c : {WordCase{"M06", "M6", true}, {"m6", "M6", true}, {"M006", "M6", true},
                            {"G0 X1 M6", "M6", true}, {"M60", "M6", false}, {"M6.1", "M6", false},
                            {"AM6", "M6", false}, {"M 6", "M6", false}, {"", "M6", false},
                            {"M99999999999999999999 M6", "M6", true}, {"M99999999999999999999", "M6", false},
                            {"T1M6", "M6", true}, {"G1 X5 M3", "M3", true}, {"M30", "M3", false}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hasGcodeWord(c.line, c.word), c.has);
  }

  struct RemoveCase {
    const char* line;
    const char* result;
  };
  // Taking the word out also trims the ends, so " M6 " leaves an empty line. A line without the
  // word comes back untouched, its outer spaces included.
  for (const RemoveCase& c : {RemoveCase{"G1 X5 (move) M6", "G1 X5 (move)"}, {"T2 M06", "T2"}, {"m6 T4 ", "T4"},
                              {" M6 ", ""}, {"  G1 M60  ", "  G1 M60  "}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(removeGcodeWord(c.line, "M6"), c.result);
  }

  struct ToolCase {
    const char* line;
    int32_t number;
  };
  // The first usable T word wins, so T2 T3 gives 2. A fraction or an overflowing number is skipped
  // and the search goes on: T1.5 T4 gives 4 and T99999999999 T8 gives 8. -1 means that there is
  // none.
  for (const ToolCase& c : {ToolCase{"T2 M6", 2}, {"T03", 3}, {"ST1", -1}, {"T1.5", -1}, {"T1.5 T4", 4},
                            {"M6T7", 7}, {"t5", 5}, {"T", -1}, {"T99999999999 T8", 8}, {"G1 X1", -1},
                            {"T2 T3", 2}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(toolNumberOfLine(c.line), c.number);
  }

  // Blanks and case do not matter and one leading zero is accepted, but M000 is not. The word has
  // to stand alone: M0 X1 is no pause line, since replacing it with a marker would lose the move.
  for (const char* yes : {"M0", "M00", "M1", "M01", " m 0 ", "\tM0\r"}) EXPECT_TRUE(isPauseLine(yes)) << yes;
  for (const char* no : {"G4 P1 M0", "M30", "M2", "M000", "", "M0 X1"}) EXPECT_FALSE(isPauseLine(no)) << no;

  struct CommentCase {
    const char* line;
    const char* text;
  };
  // The first closed bracket gives the text, trimmed. An unclosed one is no comment, so in "(open
  // ; tail" the semicolon decides and the text is "tail", and ") (x" gives nothing.
  for (const CommentCase& c : {CommentCase{"M0 (Flip the part over)", "Flip the part over"}, {"G1 ; note ", "note"},
                               {"( )", ""}, {"(open ; tail", "tail"}, {"G1 X1", ""}, {"(a) (b)", "a"},
                               {") (x", ""}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lineCommentText(c.line), c.text);
  }
}

TEST(PrepareProgram, PausesToolChangesAndKeptLines) {
  struct Case {
    const char* name;
    std::string text;
    bool withoutComments, pauseAtM6, keepM6;
    std::vector<std::string> lines;
    int32_t toolChanges;
  };
  // A pause shows the comment on its own line, else the latest one before it, else a fixed text
  // that says M0 even for M1. Without keepM6 an M6 turns into a pause whatever pauseAtM6 says; the
  // rest of its line follows, and stays as an empty line when nothing is left. T0 stands for a
  // change before any T word. Marker bytes in the file are dropped, so that text from a file
  // cannot pose as a pause.
  const std::vector<Case> cases = {
      {"comment of the pause line", "G0 X1\nM0 (Flip the part over)\nG0 X2", false, true, false,
       {"G0 X1", marker("Flip the part over"), "G0 X2"}, 0},
      {"earlier comment for M1", "(Clamp the stock)\nG0 X1\nM1\nM30", false, true, false,
       {"(Clamp the stock)", "G0 X1", marker("Clamp the stock"), "M30"}, 0},
      {"no comment at all", "M00\nm01", true, true, false,
       {marker("Program pause (M0)"), marker("Program pause (M0)")}, 0},
      {"M6 before any T word", "M6\nG0 X1", false, false, false,
       {marker("Tool change: load T0 End Mill 6mm"), "", "G0 X1"}, 1},
      {"grblHAL keeps M6 without a pause", "T1 M6\nG0 X1", false, false, true, {"T1 M6", "G0 X1"}, 1},
      {"grblHAL keeps M6 with a pause", "T1 M6", false, true, true, {marker("Tool change: load T1 Flat 1"), "T1 M6"}, 1},
      {"comments kept, M6 cut out", "G1 X5 (move) M6\n%\n(only)", false, false, false,
       {marker("Tool change: load T0 End Mill 6mm"), "G1 X5 (move)", "%", "(only)"}, 1},
      {"comments stripped", "G1 X5 (move) M6\n%\n(only)\n", true, false, false,
       {marker("Tool change: load T0 End Mill 6mm"), "G1 X5", "", "", ""}, 1},
      {"carriage returns split lines", "G0 X1\rG0 X2\r\nG0 X3", false, false, false, {"G0 X1", "G0 X2", "G0 X3"}, 0},
      {"T word inside a comment", "(T3 finishing)\nG0 X1", true, false, false, {"", "G0 X1"}, 0},
      {"a file's own marker byte", std::string("\x01\x01G0 X1"), false, false, false, {"G0 X1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareOptions o = plainOptions();
    // Only T1 and T2 are in the library, so a change before any T word shows the default tool's
    // name.
    o.libraryTools = {numberedTool("Flat 1", 1), numberedTool("Flat 2", 2)};
    o.withoutComments = c.withoutComments;
    o.pauseAtM6 = c.pauseAtM6;
    o.keepM6 = c.keepM6;
    const JobProgram p = prepareProgram(c.text, o);
    EXPECT_EQ(texts(p), c.lines);
    // A change counts even where the M6 is kept and no pause is put in.
    EXPECT_EQ(p.toolChanges, c.toolChanges);
    EXPECT_EQ(p.source, 1);
    EXPECT_EQ(p.name, "job");
    EXPECT_EQ(p.path, "/tmp/job.gcode");
    // What is streamed: the non-empty lines; what is acknowledged: those that are no marker.
    std::vector<std::string> sent;
    std::vector<int32_t> code;
    // With T1 M6 kept behind its pause, both lines are sent but codeLines holds just index 1. The
    // indices point into lines, not into sendLines, so empty lines and markers leave gaps in them.
    for (size_t i = 0; i < p.lines.size(); ++i) {
      if (p.lines[i].text.empty()) continue;
      sent.push_back(p.lines[i].text);
      if (p.lines[i].text[0] != kPauseMarker) code.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(p.sendLines, sent);
    EXPECT_EQ(p.codeLines, code);
    EXPECT_EQ(p.lineTimes.size(), p.codeLines.size());
    EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
  }
}

TEST(PrepareProgram, ToolsOfTheLines) {
  PrepareOptions o = plainOptions();
  o.libraryTools = {numberedTool("Flat 2", 2), numberedTool("Vee 3", 3)};
  // The pick for T3 has to win over the library's Vee 3. Its own number is 9, but the job still
  // reports 3, the number the file uses.
  o.picks = {{3, numberedTool("Picked 3", 9)}};
  // Four slots come of this: the move before any T word under -1, then T2, T3 and T7. T7 is in
  // neither list and falls back to the default tool.
  const std::string text = "G0 X1 Y1 Z5\nT2 M6\nG1 X2 Y2 Z-1 F300\nT2\nG1 X3\nT3 M6\nG0 X4\nT7 M6\nG0 X5\n";
  const JobProgram p = prepareProgram(text, o);
  ASSERT_EQ(p.toolpaths.size(), 4u);
  const std::vector<std::string> names = {"job T-1", "job T2", "job T3", "job T7"};
  const std::vector<std::string> tools = {"End Mill 6mm", "Flat 2", "Picked 3", "End Mill 6mm"};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(p.toolpaths[k]->name, names[k]);
    ASSERT_TRUE(p.toolpaths[k]->tool);
    EXPECT_EQ(p.toolpaths[k]->tool->name, tools[k]);
    EXPECT_EQ(p.toolpaths[k]->id, static_cast<int32_t>(k) + 1);
    EXPECT_EQ(p.toolpaths[k]->opKind, "G-code");
  }
  // The job's tools are its own copies.
  EXPECT_NE(p.toolpaths[1]->tool, o.libraryTools[0]);
  EXPECT_EQ(p.toolNumbers, (std::vector<int32_t>{-1, 2, 3, 7}));
  EXPECT_EQ(p.toolKnown, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(p.toolChanges, 3);
  EXPECT_EQ(p.lines[1].text, marker("Tool change: load T2 Flat 2"));
  EXPECT_EQ(p.lines[2].text, "T2");
  // The pause belongs to the new tool already, although it stands before the line with the T word.
  EXPECT_EQ(p.lines[1].tool, 1);
  // A repeated T word keeps the slot; a toolpath taken up later starts where the previous ended.
  EXPECT_EQ(p.toolpaths[1]->moves.size(), 2u);
  // The T2 toolpath begins at X1 Z5, where the move before it ended, so its first move is drawn
  // and timed from the right place.
  EXPECT_EQ(p.toolpaths[1]->homeX, 1);
  EXPECT_EQ(p.toolpaths[1]->homeZ, 5);
  EXPECT_EQ(p.toolpaths[2]->homeX, 3);
  EXPECT_EQ(p.lines.back().text, "");
  // The text ends in a line break, which leaves an empty last line; it keeps the slot in force.
  EXPECT_EQ(p.lines.back().tool, 3);

  // A pick for -1 makes the tool before the first T word known.
  o.picks.push_back({-1, numberedTool("Before", 0)});
  const JobProgram q = prepareProgram(text, o);
  EXPECT_EQ(q.toolpaths[0]->tool->name, "Before");
  EXPECT_TRUE(q.toolKnown[0]);

  // A slot without moves is dropped, and its lines point at no toolpath.
  const JobProgram r = prepareProgram("T1 M6\nT2 M6\nG0 X1", o);
  ASSERT_EQ(r.toolpaths.size(), 1u);
  // With T1 gone, T2 moves down to slot 0. The slot numbers on the lines have to follow, or they
  // would point past the toolpaths that are left.
  EXPECT_EQ(r.toolNumbers, std::vector<int32_t>{2});
  EXPECT_EQ(r.lines[0].tool, -1);
  EXPECT_EQ(r.lines.back().tool, 0);
}

// A long program is kept in stretches side by side: what a line owes to the lines before it (the
// tool its T word picked, the comment a pause shows, the tool named in a change) crosses from one
// stretch to the next as it does from line to line. Blocks of six lines repeat with a tool change,
// two pauses and comments; blocks that do not divide the stretches evenly put every line of a
// block at some stretch's start.
TEST(PrepareProgram, LongProgramKeepsWhatLinesOweEarlierLines) {
  constexpr int kBlocks = 20000;
  std::string text;
  for (int b = 0; b < kBlocks; ++b) {
    // The tools go round 1, 2, 3, so a tool carried over wrongly between stretches shows up as a
    // wrong slot.
    const std::string n = std::to_string(1 + b % 3), name = std::to_string(b);
    text += "(Block " + name + ")\nT" + n + " M6\nG1 X" + std::to_string(b % 100) + " Y1 F500\nM0\nG1 Y2 ; side " +
            name + "\nm01\n";
  }
  for (bool withoutComments : {false, true}) {
    SCOPED_TRACE(withoutComments ? "comments stripped" : "comments kept");
    PrepareOptions o = plainOptions();
    o.libraryTools = {numberedTool("Flat 1", 1), numberedTool("Flat 2", 2), numberedTool("Flat 3", 3)};
    o.withoutComments = withoutComments;
    int64_t lastDone = -1;
    bool progressInOrder = true;
    o.progress = [&](int64_t done, int64_t total) {
      // The numbers must not go back or pass the total, even though the stretches are worked on
      // side by side.
      progressInOrder = progressInOrder && done >= lastDone && done <= total;
      lastDone = done;
    };
    const JobProgram p = prepareProgram(text, o);

    std::vector<ProgramLine> expected;
    for (int b = 0; b < kBlocks; ++b) {
      const int32_t n = 1 + b % 3;
      const std::string name = std::to_string(b);
      // The comment line still belongs to the tool of the block before; the first to none.
      expected.push_back({withoutComments ? "" : "(Block " + name + ")", b == 0 ? -1 : (b - 1) % 3});
      // Six lines of text become seven kept ones: the tool change gains a marker in front, while
      // each pause line is replaced by its marker. The second pause takes its text from the
      // comment behind G1 Y2, which has to survive for it even when comments are stripped.
      const std::vector<std::string> rest = {marker("Tool change: load T" + std::to_string(n) + " Flat " +
                                                    std::to_string(n)),
                                             "T" + std::to_string(n),
                                             "G1 X" + std::to_string(b % 100) + " Y1 F500",
                                             marker("Block " + name),
                                             withoutComments ? "G1 Y2" : "G1 Y2 ; side " + name,
                                             marker("side " + name)};
      for (const std::string& t : rest) expected.push_back({t, n - 1});
    }
    expected.push_back({"", (kBlocks - 1) % 3});
    ASSERT_EQ(p.lines.size(), expected.size());
    // Stops at the first difference, since one slip would shift the lines after it and report
    // thousands more.
    for (size_t i = 0; i < expected.size(); ++i)
      if (p.lines[i].text != expected[i].text || p.lines[i].tool != expected[i].tool) {
        ADD_FAILURE() << "kept line " << i << ": '" << p.lines[i].text << "' tool " << p.lines[i].tool
                      << ", expected '" << expected[i].text << "' tool " << expected[i].tool;
        break;
      }
    EXPECT_EQ(p.toolChanges, kBlocks);
    EXPECT_EQ(p.toolNumbers, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(p.toolpaths.size(), 3u);
    // Each block has two moves. Of 20000 blocks T1 and T2 get 6667 each and T3 gets 6666, so the
    // toolpaths hold 13334, 13334 and 13332 moves.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(p.toolpaths[k]->moves.size(), 2 * ((kBlocks - 1 - k) / 3 + 1)) << k;
    // A block has four code lines, or three when its comment line is stripped to nothing; the
    // markers add three more to what is sent.
    EXPECT_EQ(p.codeLines.size(), static_cast<size_t>(kBlocks) * (withoutComments ? 3 : 4));
    EXPECT_EQ(p.sendLines.size(), p.codeLines.size() + 3 * static_cast<size_t>(kBlocks));
    EXPECT_EQ(p.lineTimes.size(), p.codeLines.size());
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_TRUE(progressInOrder);
    // The last report covers the whole text: six lines a block and the empty line after the final
    // line break.
    EXPECT_EQ(lastDone, 6 * kBlocks + 1);
  }
}

TEST(PrepareProgram, SavedJobGivesItsTools) {
  PrepareOptions o = plainOptions();
  // The second slot has no tool and the third a tool numbered 0, which are the two ways for a slot
  // to lack a number.
  o.givenTools = {numberedTool("A", 4), Tool(), numberedTool("C", 0)};
  o.toolpathNames = {"Rough", "", "Finish"};
  // One entry for each line of the text, counted before markers are put in. These entries decide
  // the slots in place of the T words.
  o.lineTools = {7, 2, 0, -1, 9};
  const JobProgram p = prepareProgram("G0 X1\nG0 X2\nT5 M6\nG0 X3\nG0 X4", o);
  ASSERT_EQ(p.toolpaths.size(), 3u);
  EXPECT_EQ(p.toolpaths[0]->name, "Rough");
  EXPECT_EQ(p.toolpaths[1]->name, "job T2");
  EXPECT_EQ(p.toolpaths[1]->tool->name, "End Mill 6mm");
  EXPECT_EQ(p.toolpaths[2]->name, "Finish");
  // A slot without a number takes its place counted from 1, so the second becomes 2 and the third
  // 3. Only the one without a tool counts as unknown.
  EXPECT_EQ(p.toolNumbers, (std::vector<int32_t>{4, 2, 3}));
  EXPECT_EQ(p.toolKnown, (std::vector<bool>{true, false, true}));
  // Line 0's entry is beyond the slots: slot 0; then 2, 0, unchanged by -1 and by 9.
  EXPECT_TRUE(p.toolpaths[1]->moves.empty());
  EXPECT_EQ(p.lines[0].tool, 0);
  EXPECT_EQ(p.lines[1].tool, 2);
  // The file says T5, but the line belongs to slot 0, so the message names that slot's tool.
  EXPECT_EQ(p.lines[2].text, marker("Tool change: load T4 A"));
  EXPECT_EQ(p.lines.back().tool, 0);
}

TEST(PrepareProgram, EmptyAndHostileText) {
  const JobProgram empty = prepareProgram("", plainOptions());
  // Even empty text keeps one line, and with nothing to send the time has to come out as 0 without
  // a last entry to read.
  EXPECT_EQ(texts(empty), std::vector<std::string>{""});
  EXPECT_TRUE(empty.toolpaths.empty());
  EXPECT_TRUE(empty.sendLines.empty());
  EXPECT_EQ(jobTotalTime(empty), 0);

  // The length is given because a plain literal would end at the first zero byte, after X1.
  std::string nul("G0 X1\0Y2\nG1 X\0\0 F100\n", 22);
  // A number of 100000 digits is far beyond the range of a double.
  std::string longLine = "G1 X" + std::string(100000, '9');
  std::string unknown;
  for (int i = 0; i < 10000; ++i) unknown += "Q" + std::to_string(i) + " W" + std::to_string(i) + "\n";
  // The reader passes over words it does not know; the other two it cannot read.
  for (const std::string* text : {&nul, &longLine, &unknown}) {
    SCOPED_TRACE(text->substr(0, 12));
    JobProgram p;
    EXPECT_NO_THROW(p = prepareProgram(*text, plainOptions()));
    // Text that cannot be read leads to a warning and not to an exception, and the lines are kept
    // with their times all the same.
    EXPECT_EQ(p.warnings.empty(), text == &unknown);
    EXPECT_EQ(p.lineTimes.size(), p.codeLines.size());
  }
  EXPECT_EQ(prepareProgram(unknown, plainOptions()).sendLines.size(), 10000u);
}

// The line times of a job are the estimate of its code lines read on their own, whatever stands
// between them: blank and comment lines, markers, pause lines, carriage returns.
TEST(PrepareProgram, LineTimesAreThoseOfTheCodeLinesAlone) {
  // Besides the separators, these mix inches with millimetres, relative with absolute moves, arcs
  // and dwells, so a mode lost at a skipped line would change the times after it.
  const std::vector<std::string> programs = {
      "G21 G90\r\n\r\nT1 M6\r\nG0 Z5\r\n(rough)\r\nG1 Z-1 F200\r\nG1 X40 F800\rG4 P0.5\r\nG1 Y30\r\n",
      "G20 G91\nG1 X1 F30\n\n\nM0 (turn the part)\nG1 Y1\nG2 X1 Y1 I1 J0\n%\nT2 M6\nG1 X-1 Y-2\nM5\nG1 X2",
      "G0 X1 ; go\nM1\nG1 X2 F100\n(T3 in a comment)\nG3 X4 Y0 R2\nG4 P2\nM6\nG1 X9\n\n",
  };
  Kinematics limits{5000, 5000, 1000, 400, 400, 100, 0.02};
  for (const std::string& text : programs)
    for (bool known : {true, false})
      for (bool withoutComments : {true, false}) {
        SCOPED_TRACE(text + (known ? " known" : "") + (withoutComments ? " stripped" : ""));
        PrepareOptions o = plainOptions();
        o.libraryTools = {numberedTool("Flat 1", 1), numberedTool("Flat 2", 2)};
        o.rapidRate = 2500;
        o.withoutComments = withoutComments;
        // Left unset, the limits make the estimate work from the rapid rate alone, so both ways of
        // timing are covered.
        if (known) o.limits = limits;
        const JobProgram p = prepareProgram(text, o);
        std::vector<std::string> code;
        for (int32_t i : p.codeLines) code.push_back(p.lines[static_cast<size_t>(i)].text);
        // Compared without a tolerance: both sides have to do the same sums in the same order.
        ASSERT_EQ(p.lineTimes, cumulativeLineTimes(code, 2500, o.limits));
        EXPECT_GT(p.lineTimes.back(), 0);
        // A job made of the same record by the job's estimate gives the same times.
        JobProgram again = p;
        // Estimating again replaces only the times; what is sent and how it is counted must stay,
        // or a running job would lose its place.
        estimateJobProgram(again, 2500, o.limits);
        EXPECT_EQ(again.lineTimes, p.lineTimes);
        EXPECT_EQ(again.totalTime, p.totalTime);
        EXPECT_EQ(again.sendLines, p.sendLines);
        EXPECT_EQ(again.codeLines, p.codeLines);
      }
}

TEST(PrepareProgram, EstimateMatchesTheReadersTimes) {
  const std::string text =
      "G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F200\nG1 X40 F800\nG2 X50 Y20 I0 J10\nM0 (Check)\nT2 M6\n"
      "G0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG1 X5 Y5 F600\nG4 P1.5\n";
  Kinematics limits{5000, 5000, 1000, 400, 400, 100, 0.02};
  for (bool known : {true, false}) {
    SCOPED_TRACE(known);
    PrepareOptions o = plainOptions();
    o.libraryTools = {numberedTool("Flat 1", 1), numberedTool("Flat 2", 2)};
    o.rapidRate = 2500;
    if (known) o.limits = limits;
    const JobProgram p = prepareProgram(text, o);
    std::vector<std::string> code;
    for (int32_t i : p.codeLines) code.push_back(p.lines[static_cast<size_t>(i)].text);
    EXPECT_EQ(p.lineTimes, cumulativeLineTimes(code, 2500, o.limits));
    double sum = 0;
    for (const Toolpath& tp : p.toolpaths) {
      // The estimate runs on a copy, which leaves the job's own toolpath as it was.
      ToolpathData copy = *tp;
      sum += known ? estimateMachiningTime(copy, limits) : estimateToolpathTime(copy, 2500);
    }
    // The total is the sum over the toolpaths, while the job's time is the last line's cumulative
    // time.
    EXPECT_DOUBLE_EQ(p.totalTime, sum);
    EXPECT_GT(p.totalTime, 0);
    EXPECT_EQ(jobTotalTime(p), p.lineTimes.back());
    EXPECT_EQ(p.moveBounds.min.x, 0);
    EXPECT_EQ(p.moveBounds.max.x, 50);
    EXPECT_EQ(p.moveBounds.max.z, 5);
    // The deepest point comes from the second tool's plunge to Z-2 at X0 Y0, which also puts X0
    // among the cuts. The rapids' Z5 shows only in the bounds of the moves.
    EXPECT_EQ(p.cuttingBounds.min.z, -2);
    EXPECT_EQ(p.cuttingBounds.min.x, 0);
    EXPECT_EQ(p.cuttingBounds.max.y, 20);
  }
}

TEST(ModalScan, ModesOfTheLinesAcknowledged) {
  PrepareOptions o = plainOptions();
  // The M0 becomes a marker and is not counted, so the code lines are numbered 1 to 5 and the arc
  // is the third.
  const JobProgram p = prepareProgram("G20 G91\nG1 X1 F20\nM0\nG18 G2 X1 Z1 I1\nG90 G21 G0 X0\nG38.2 Z-5 F5", o);
  struct Case {
    int32_t count;
    const char* line;
  };
  // The count is of code lines acknowledged, and one beyond the end gives the state after the
  // last. F is left out until a line sets it. It then stays as written: the 20 set in inches is
  // still 20 after G21, until the probing line sets 5.
  for (const Case& c : {Case{0, "G0 G90 G21 G17"}, Case{1, "G0 G91 G20 G17"}, Case{2, "G1 G91 G20 G17 F20"},
                        Case{3, "G2 G91 G20 G18 F20"}, Case{4, "G0 G90 G21 G18 F20"}, Case{5, "G38.2 G90 G21 G18 F5"},
                        Case{99, "G38.2 G90 G21 G18 F5"}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(modalRestoreLine(modalStateAfter(p, c.count)), c.line);
  }
}

}  // namespace
}  // namespace mirsel
