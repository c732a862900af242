// How long a G-code program runs (per line, with the machine's acceleration model when its limits
// are known), how long is left during a run, and the stock the program was made for, guessed from
// its header comments and its extent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "toolpaths/timeplan.h"

namespace mirsel {

struct ProgramMove;

struct LineTimes {
  std::vector<double> motion;  // seconds moving, per line
  std::vector<double> dwell;   // seconds of the line's own pause
};

struct HeaderInfo {
  std::vector<double> stockSize;  // empty, width and height, or width, height and thickness (mm)
  int32_t zZero = -1;             // -1 not stated, 0 material surface, 1 machine bed
};

struct StockGuess {
  bool valid = false;
  double width = 0, height = 0, thickness = 0;
  Origin origin = Origin::bottomLeft;
  ZZero zZero = ZZero::materialSurface;
  bool inch = false;
  bool sizeFromHeader = false, thicknessFromHeader = false, zZeroFromHeader = false;
  double overflow = 0;
};

LineTimes estimateLineTimes(const std::vector<std::string>& lines, double defaultFeed,
                            const Kinematics& limits);
std::vector<double> cumulativeLineTimes(const std::vector<std::string>& lines, double defaultFeed,
                                        const Kinematics& limits);
// The same cumulative times from the moves the G-code reader already made of the lines joined, each
// followed by "\n": lines[i] is the reader's line i + 1, and walk hands out its moveCount moves in
// order. Lines the reader marked plain (ParsedGcode::plainLines) are not read again, so a long
// program is read once.
using ProgramMoveWalk = std::function<void(const std::function<void(const ProgramMove&)>& visit)>;
std::vector<double> cumulativeLineTimesOfMoveWalk(const ProgramMoveWalk& walk, size_t moveCount,
                                                  const std::vector<std::string_view>& lines,
                                                  const std::vector<uint8_t>& plainLines, double defaultFeed,
                                                  const Kinematics& limits);
// Seconds left, or -1 when unknown.
double remainingSeconds(const std::vector<double>& cumulative, int32_t lineCount, int32_t linesDone,
                        double secondsInLine, double secondsRun, bool held);
double dwellSeconds(std::string_view line);
bool stopsMotion(std::string_view line);

HeaderInfo gcodeHeaderInfo(std::string_view text, bool inch, int32_t maxLines);
std::vector<std::string> commentsOf(std::string_view line);
int32_t zeroSideOf(std::string_view comment);
// Numbers of a comment with their tag letter ('X', 'Y', 'Z', or 0 when untagged).
std::vector<std::pair<char, double>> numbersInComment(std::string_view comment);
double unitScaleOf(std::string_view comment, bool inch);

// bounds: the program's extent in mm; maxCutZ the highest Z of a sideways feed (-infinity for none).
StockGuess guessStock(const HeaderInfo& header, const Bounds3& bounds, double maxCutZ, bool inch,
                      double fallbackThickness);

}  // namespace mirsel
