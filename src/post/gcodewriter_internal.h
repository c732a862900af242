// The G-code writer's working state and the block engine that expands a post's lines (tokens, VAR
// number formats, "only when changed" values, repeated lines, character substitution, line
// numbers), shared by the writer's own files and reached by its tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "post/gcodewriter.h"
#include "post/postdef.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The numbers a post's VARs can print, in the order the program keeps them.
enum NumName : uint8_t {
  nnLineNumber,
  nnSpindleSpeed,
  nnPower,
  nnFeedRate,
  nnPlungeRate,
  nnCutRate,
  nnXPosition,
  nnYPosition,
  nnZPosition,
  nnArcCentreIIncPosition,
  nnArcCentreJIncPosition,
  nnArcCentreIAbsPosition,
  nnArcCentreJAbsPosition,
  nnArcRadius,
  nnArcMidX,
  nnArcMidY,
  nnArcMidZ,
  nnArcStartX,
  nnArcStartY,
  nnArcAngle,
  nnXHomePosition,
  nnYHomePosition,
  nnZHomePosition,
  nnSafeZHeight,
  nnToolNumber,
  nnPreviousToolNumber,
  nnSpinupTime,
  nnDwellTime,
  nnDwell,
  nnXLength,
  nnYLength,
  nnZLength,
  nnXMin,
  nnYMin,
  nnZMin,
  nnXMax,
  nnYMax,
  nnZMax,
  nnXOriginPos,
  nnYOriginPos,
  nnZOrigin,
  nnToolchangeX,
  nnToolchangeY,
  nnToolchangeZ,
  nnCount,
  nnNone = 255,
};

const char* numNameText(NumName n);
// The NumName of a VAR name, nnNone for names the writer does not know.
NumName numNameOf(std::string_view name);

// The known block and VAR names, in the order the program keeps them (the text tokens are in
// gcodewriter.h).
const std::vector<std::string>& knownBlockNames();
const std::vector<std::string>& knownVarNames();

// The blocks the writer emits, in the order the program keeps them.
enum KnownBlock : uint8_t {
  kbHeader,
  kbFooter,
  kbNewSegment,
  kbNewSegmentPreToolchange,
  kbNewSegmentPostToolchange,
  kbToolchange,
  kbManualToolchange,
  kbToolchangeDwell,
  kbRapidMove,
  kbFirstFeedMove,
  kbFeedMove,
  kbPlungeMove,
  kbRetractMove,
  kbDwellMove,
  kbFirstCwArcMove,
  kbCwArcMove,
  kbFirstCcwArcMove,
  kbCcwArcMove,
  kbFeedRateChange,
  kbJetToolOn,
  kbJetToolOff,
  kbJetToolPower,
  kbCount,
};

// One block line cut into literal text and tokens once, when the writer starts.
struct LinePiece {
  enum Kind : uint8_t { lpText, lpVar, lpN, lpList, lpValue, lpUnknown };
  Kind kind = lpText;
  int32_t var = -1;                    // lpVar: index into the post's VARs
  std::string text;                    // lpText: the text; lpList, lpValue, lpUnknown: the token name
  const std::string* value = nullptr;  // lpValue
  const std::vector<std::string>* list = nullptr;  // lpList
};

struct CompiledLine {
  std::vector<LinePiece> pieces;
  const std::vector<std::string>* repeat = nullptr;  // the list that decides how often it is written
};

struct CompiledVar {
  int32_t slot = 0;  // the "last written" entry: one per VAR name
  NumName num = nnNone;
  int32_t intDigits = 1, decimals = 0;
  double multiplier = 1;
  bool always = true;
};

// The working state of one program.
struct GcodeWriter {
  PostDef post;
  GcodeJob job;
  // The output so far: every line followed by the post's line ending, and where each line starts.
  std::string text;
  std::vector<size_t> lineStarts;
  std::array<double, nnCount> numbers{};
  std::array<bool, nnCount> hasNumber{};
  std::unordered_map<std::string, std::string> texts;
  std::unordered_map<std::string, std::vector<std::string>> lists;
  std::vector<std::string> lastWritten;  // by CompiledVar::slot
  std::vector<uint8_t> everWritten;      // by slot
  std::unordered_map<std::string, int32_t> tokenIndex;
  int32_t lineNumber = 0;
  double unit = 1.0;
  uint8_t cutKind = 0;
  double lastRate = -1;
  bool laser = false;
  bool jetOn = false;
  double lastPower = -1;

  // Filled by prepareWriter.
  std::vector<CompiledVar> vars;
  std::unordered_map<std::string, std::vector<CompiledLine>> blocks;  // only blocks with lines
  std::array<const std::vector<CompiledLine>*, kbCount> known{};      // null when the post lacks it
  std::array<char, 256> substitution{};
  bool substitutes = false;
  std::string scratch;    // the text of the VAR being printed
  bool arcBlock = false;  // an arc block is being written: its X and Y are always printed
};

// Sets post, unit, line number, tokenIndex and empty tables; compileBlocks must follow once the
// text and list values exist (it resolves tokens to them).
void initWriter(GcodeWriter& w, PostDef post, const GcodeJob& job);
void compileBlocks(GcodeWriter& w);

size_t lineCount(const GcodeWriter& w);
// Line i without its line ending.
std::string_view lineAt(const GcodeWriter& w, size_t i);
std::vector<std::string> writtenLines(const GcodeWriter& w);
// Appends a line as it stands (no tokens, no substitution, no line number).
void addLine(GcodeWriter& w, std::string_view line);

void setNumber(GcodeWriter& w, NumName n, double value);
void clearLastWritten(GcodeWriter& w, std::string_view varName);

void expandBlock(GcodeWriter& w, std::string_view name);
void expandLine(GcodeWriter& w, std::string_view line);
bool hasBlock(const PostDefData& post, std::string_view name);
bool writerHasBlock(const GcodeWriter& w, KnownBlock b);
void expandKnown(GcodeWriter& w, KnownBlock b);
// The text a token stands for at repetition r, and whether it used a line number.
std::pair<std::string, bool> tokenValue(GcodeWriter& w, std::string_view name, int32_t r);

void appendVarNumber(std::string& out, double x, int32_t intDigits, int32_t decimals);
std::vector<std::string> noteLines(std::string_view s);

void setToolValues(GcodeWriter& w, const ToolpathData& tp, int32_t previousToolNumber);
void setPositionValues(GcodeWriter& w, double x, double y, double z);

}  // namespace mirsel
