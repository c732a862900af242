// The block engine: VAR number formats, tokens, repeated lines, substitution and line numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "post/gcodewriter_internal.h"

namespace mirsel {
namespace {

using ::testing::ElementsAre;

PostDef postOf(const std::string& text) {
  return buildPost(text, "test.pp", 0, {});
}

// A writer over a post, its tables filled as a program start would leave them.
struct Engine {
  GcodeWriter w;
  explicit Engine(const std::string& text, GcodeJob job = {}) {
    initWriter(w, postOf(text), job);
    compileBlocks(w);
  }
};

TEST(VarNumbers, FormatTable) {
  struct Case {
    double x;
    const char* format;
    const char* text;
  } cases[] = {
      {5, "1.3", "5.000"},
      {3.14159, "3.2", "003.14"},
      {-0.0004, "1.3", "0.000"},
      {-2.5, "1.1", "-2.5"},
      {-0.0005, "1.3", "-0.001"},  // the double nearest 0.0005 lies just above it
      {2.5, "1.0", "2"},           // ties of exact binary values go to even, as printf does
      {3.5, "1.0", "4"},
      {0.125, "1.2", "0.12"},
      {1.005, "1.2", "1.00"},  // 1.005 is stored just below
      {1e21, "1.0", "1000000000000000000000"},
      {-7, "4", "-0007"},
      {12345, "2.1", "12345.0"},
      {0, "0.0", "0"},
      {0.25, "0.2", "0.25"},
      {std::numeric_limits<double>::quiet_NaN(), "1.2", "0.00"},
      {-std::numeric_limits<double>::infinity(), "1.2", "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatVarNumber(c.x, c.format), c.text) << c.x << " " << c.format;
  }
  std::string largest = formatVarNumber(1.7976931348623157e308, "1.15");
  EXPECT_EQ(largest.size(), 309u + 16u);
  EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
  EXPECT_THROW(formatVarNumber(1, "1."), ValueError);
}

TEST(CommentText, ControlCharactersBecomeBlanks) {
  EXPECT_EQ(commentText("Pocket (deep)"), "Pocket [deep]");
  EXPECT_EQ(commentText("a\nG0 Z-50\r\tb\x7f"
                        "c"),
            "a G0 Z-50  b c");
  EXPECT_EQ(commentText(std::string("x\0y", 3)), "x y");
  EXPECT_THAT(noteLines("first (1)\r\n\n  second  \rthird\x01"), ElementsAre("first [1]", "second", "third"));
  EXPECT_TRUE(noteLines("\n\r\n  ").empty());
}

TEST(BlockEngine, TokensVarsAndUnknowns) {
  Engine e(
      "VAR X_POSITION = [X|C|X|1.3]\nVAR FEED_RATE = [F|A| F|1.1|2]\nVAR ARC_RADIUS = [R|A|R|1.3]\n"
      "VAR MY_THING = [Q|A|Q|1.0]\nVAR LINE_NUMBER = [N|A|N|1.0]\nbegin A\n");
  GcodeWriter& w = e.w;
  setNumber(w, nnXPosition, 1.5);
  setNumber(w, nnFeedRate, 100);
  w.texts["TOOL_NAME"] = "End mill";
  expandLine(w, "G1[X][F][R][Q] [SPEED2] ([TOOL_NAME]) G0 [X");
  expandLine(w, "G1[X]");
  setNumber(w, nnXPosition, 1.5004);  // prints the same text: still nothing
  expandLine(w, "G1[X]");
  setNumber(w, nnXPosition, 2);
  expandLine(w, "G1[X]");
  clearLastWritten(w, "X_POSITION");
  expandLine(w, "G1[X]");
  // A VAR with the id N wins over the line-number token.
  expandLine(w, "[N]G0");
  EXPECT_THAT(writtenLines(w), ElementsAre("G1X1.500 F200.0 [SPEED2] (End mill) G0 [X", "G1", "G1",
                                           "G1X2.000", "G1X2.000", "N0G0"));
  EXPECT_EQ(w.lineNumber, 10);
  auto [text, numbered] = tokenValue(w, "SPEED2", 0);
  EXPECT_EQ(text, "[SPEED2]");
  EXPECT_FALSE(numbered);
}

TEST(BlockEngine, RepeatedLinesTakeListElementsByIndex) {
  GcodeJob job;
  job.notes = "one\ntwo\nthree";
  Engine e("begin A\n", job);
  GcodeWriter& w = e.w;
  w.lists["FILE_NOTES"] = noteLines(job.notes);
  w.lists["TOOLPATHS_OUTPUT"] = {"P1", "P2"};
  expandLine(w, "([FILE_NOTES] / [TOOLPATHS_OUTPUT])");
  EXPECT_THAT(writtenLines(w), ElementsAre("(one / P1)", "(two / P2)", "(three / P2)"));
  w.lists["FILE_NOTES"].clear();
  expandLine(w, "[N]([FILE_NOTES])");
  EXPECT_EQ(lineCount(w), 3u);
  EXPECT_EQ(w.lineNumber, 0);  // a dropped line uses no number
}

TEST(BlockEngine, LineNumbersWrapAndSubstitution) {
  Engine e(
      "LINE_NUMBER_START = 0\nLINE_NUMBER_INCREMENT = 10\nLINE_NUMBER_MAXIMUM = 20\nSUBSTITUTE = "
      "\"G*XYYQGZ!\"\n"
      "begin A\n\"[N]G0 X1\"\n\"(no number)\"\n");
  GcodeWriter& w = e.w;
  for (int i = 0; i < 4; ++i) expandBlock(w, "A");
  // G goes to * (its first pair), X to Y and Y to Q; the unpaired last character changes nothing.
  EXPECT_THAT(writtenLines(w), ElementsAre("0*0 Y1", "(no number)", "10*0 Y1", "(no number)", "20*0 Y1",
                                           "(no number)", "0*0 Y1", "(no number)"));
  // A maximum near the integer range restarts instead of overflowing.
  Engine big(
      "LINE_NUMBER_START = 2147483000\nLINE_NUMBER_INCREMENT = 2147483647\n"
      "LINE_NUMBER_MAXIMUM = 2147483647\nbegin A\n\"[N]\"\n");
  expandBlock(big.w, "A");
  expandBlock(big.w, "A");
  EXPECT_THAT(writtenLines(big.w), ElementsAre("2147483000", "2147483000"));
}

TEST(BlockEngine, BlocksByName) {
  PostDefData p = newPostDef();
  parseInto(p, "begin EMPTY\nbegin full\n\"x\"\n");
  EXPECT_FALSE(hasBlock(p, "EMPTY"));
  EXPECT_TRUE(hasBlock(p, "Full"));
  EXPECT_FALSE(hasBlock(p, "MISSING"));
}

TEST(BlockEngine, InchPostScalesOnOutput) {
  Engine e("UNITS = INCHES\nVAR X_POSITION = [X|A|X|1.4]\nbegin A\n");
  setPositionValues(e.w, 25.4, 0, 0);
  expandLine(e.w, "G0[X]");
  EXPECT_THAT(writtenLines(e.w), ElementsAre("G0X1.0000"));
}

}  // namespace
}  // namespace mirsel
