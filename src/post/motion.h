// Motion output: which of the post's motion blocks each move goes through, the position, rate, arc,
// power and dwell values those blocks print, arcs split into straight pieces for posts without
// arc blocks, and the laser switched on, off and between powers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "post/gcodewriter_internal.h"

namespace mirsel {

// One move from (fx, fy, fz), then its dwell.
void emitMove(GcodeWriter& w, double fx, double fy, double fz, const Move& m, const ToolpathData& tp);
void emitMotion(GcodeWriter& w, double fx, double fy, double fz, const Move& m, const ToolpathData& tp);
// One cut through a pair of blocks; kind 1 straight, 2 clockwise, 3 counter-clockwise.
void emitCut(GcodeWriter& w, double rate, uint8_t kind, KnownBlock first, KnownBlock plain);
void setArcValues(GcodeWriter& w, double fx, double fy, double fz, const Move& m);
std::vector<Move> arcToLines(double fx, double fy, double fz, const Move& m, double tolerance);
void setPower(GcodeWriter& w, const Move& m, const ToolpathData& tp);

}  // namespace mirsel
