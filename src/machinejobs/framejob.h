// Frame job: the machine travels once around the rectangle of the loaded job's cuts, above the
// stock, so that the operator sees where the job will cut before starting it. The loop goes round
// the avoid areas the job must never enter and rises over those it may only pass over.
// Main thread only.
#pragma once

#include <array>
#include <string>

#include "geometry/avoid.h"

namespace mirsel {

struct AppContext;

// The program being written: its text, the two heights (0 safe, 1 raised) and the Z it is at.
struct FrameProgram {
  std::string text;
  std::array<double, 2> heights{};
  double z = 0;
};

// The loaded job's loop, worked out once per job.
const FrameRoute& frameRouteOf(AppContext& app);
// (safe, raised) work heights: safe clears the stock and the machine's own safe Z; raised clears
// the stock top plus every toolpath's safe height.
std::array<double, 2> frameHeights(AppContext& app);
// Travels to (x, y) at the height of that index, rising before the move and descending after it.
void appendFrameMove(FrameProgram& program, double x, double y, int heightIndex);
void frameJob(AppContext& app);
// What the Job section says of the frame under its button; empty for the plain rectangle.
std::string frameJobNote(AppContext& app);

}  // namespace mirsel
