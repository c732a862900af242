// The running job in a material-removal simulation of its own: the program exactly as it is
// streamed, tool by tool, read again into moves and cut into the job's stock, with every simulated
// move tied back to the program line it came from, so that the Machine view can cut the stock up
// to the line the controller has reached. Main thread, with the graphics context current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/recalc.h"
#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// One simulated move of the job, in program order.
struct LiveMove {
  Vec3 from, to;              // work coordinates, mm, as simulated
  int32_t segment = -1;       // index in the job's lines of the line it came from, -1 for none
  int32_t simIndex = -1;      // the simulation's own index of the move, -1 when it took none
  int32_t simDoneBefore = 0;  // moves of the job with a simIndex before this one
  bool noCut = false;         // removes no material
  int32_t toolpath = 0;       // index in the job's toolpaths of the tool simulated
  double startDistance = 0;   // length of the whole path before this move, mm
};

// The text that names the stock a job simulation was made for: its place, size, heights, the
// simulation's resolution and the material.
std::string stockKey(AppContext& app);
// The job is loaded into a simulation of the current stock.
bool stockKeyMatches(AppContext& app);
// Makes (or keeps) the job's simulation for the current stock, loads the start stock and the
// job's moves, and fills the tables from program lines to moves; raises what the simulation
// raises, leaving the job not loaded.
void prepareJobSimulation(AppContext& app);

// The stock a job starts from: for a double-sided job whose toolpaths are all of the second side of
// one sheet, what that sheet's first side leaves; otherwise none.
StockSnapshot jobStartStock(AppContext& app, const std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
