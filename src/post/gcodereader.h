// Reading a G-code program back into motions: the modal state of a Grbl-style controller (units,
// absolute or incremental positions, arc centre mode, motion mode, feed, spindle) over the subset
// of G-code that moves the tool. Unreadable lines become warnings; nothing raises.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct ProgramMove {
  MoveKind kind = MoveKind::feed;  // MoveKind::rapid, MoveKind::feed, MoveKind::arcCw or MoveKind::arcCcw
  double x = 0, y = 0, z = 0;
  double cx = 0, cy = 0;
  double feed = 0;     // mm/min in force
  int32_t line = 0;    // from 1
  double spindle = 0;  // the S value while the spindle runs, else 0
};

struct ParsedGcode {
  std::vector<ProgramMove> moves;
  bool inch = false;
  std::vector<std::string> warnings;
  // On request, per line: 1 for a line read whole that holds no M word and no G4, which therefore
  // neither stops the machine nor dwells; 0 for any other.
  std::vector<uint8_t> plainLines;
};

ParsedGcode parseGcodeProgram(std::string_view text, Vec3 start);
// Takes the reader's moves one by one, in order, in place of its list of moves.
using ProgramMoveSink = std::function<void(const ProgramMove&)>;
struct GcodeLinesReading {
  ProgramMoveSink sink;         // when set, the moves go to it and the result's list stays empty
  bool markPlainLines = false;  // fill the result's plainLines
};
// The same reading of count lines as if they were joined, each followed by "\n": lineAt(i) is line
// i + 1. Spares a caller that holds its lines apart from joining them into one text first.
ParsedGcode parseGcodeLines(size_t count, const std::function<std::string_view(size_t)>& lineAt, Vec3 start,
                            const GcodeLinesReading& how = {});
// The line without comments, blanks and tabs, letters upper-cased.
std::string codeOfLine(std::string_view line);
void appendCodeOfLine(std::string_view line, std::string& out);
// The points of an arc after its start, ending exactly at end.
std::vector<Vec3> arcPoints(Vec3 start, Vec3 end, double cx, double cy, bool clockwise);

// One word of a compact line: a letter and the number after it (NaN when it does not read).
struct CodeWord {
  char letter = 0;
  double value = 0;
};
// The words of a compact line (codeOfLine), appended to out; characters that start no word are
// passed over.
void codeWords(std::string_view compact, std::vector<CodeWord>& out);

}  // namespace mirsel
