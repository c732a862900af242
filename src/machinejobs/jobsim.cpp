/*
 * Reads the posted program again one job tool at a time, cuts the resulting moves into a stock
 * simulation and records which program line each simulated move came from. prepareJobSimulation
 * drives it: it keeps or makes the simulation, loads the start stock, then runs the tools in job
 * order, handing each one the position where the last tool with moves ended, together with running
 * counters. The tables it leaves in the machine-jobs state are indexed by program line or by move,
 * so they belong to one job only. stockKeyMatches reports whether that loaded state still fits the
 * current stock.
 */
#include "machinejobs/jobsim.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/floattext.h"
#include "base/text.h"
#include "document/document.h"
#include "geometry/vec.h"
#include "machine/protocol.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/livefollow.h"
#include "machinejobs/program.h"
#include "post/gcodereader.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/material.h"

namespace mirsel {

namespace {

// The job's simulation is kept while it still covers the stock: the same corner and heights, and a
// grid within about half a cell of the stock's size.
bool jobSimFitsStock(const StockSim& sim, const Job& job, const Bounds& rect) {
  // The grid has whole cells, so its size may differ a little from the stock's: with 0.5 mm cells,
  // 200 columns still fit a 100.2 mm wide job, 0.2 off against a limit of 0.255.
  const double cell = sim.cell;
  return std::abs(sim.originX - rect.minX) <= 1e-9 && std::abs(sim.originY - rect.minY) <= 1e-9 &&
         std::abs(sim.cols * cell - job.width) <= 0.51 * cell && std::abs(sim.rows * cell - job.height) <= 0.51 * cell &&
         std::abs(sim.zTop - jobStockTopZ(job)) <= 1e-9 && std::abs(sim.zBottom - jobStockBottomZ(job)) <= 1e-9;
}

// A snapshot without columns means there is no start stock; empty other-side heights are loaded
// all the same, because the simulation may be one kept from an earlier job.
void loadStartStock(StockSim& sim, const StockSnapshot& stock) {
  if (stock.cols <= 0) {
    loadOtherSideHeights(sim, 0, 0, {});
    return;
  }
  loadStockHeights(sim, stock.cols, stock.rows, stock.heights, stock.colours);
  loadOtherSideHeights(sim, stock.cols, stock.rows, stock.floors);
}

// Guards indexes made from a line's tool; the negative test comes first because the cast would
// turn -1 into a huge number.
bool validTool(const JobProgram& program, int32_t tool) {
  return tool >= 0 && static_cast<size_t>(tool) < program.toolpaths.size();
}

// Per job tool: whether the spindle already runs when its first line comes.
std::vector<bool> spindleOnAtToolStarts(const JobProgram& program) {
  std::vector<bool> on(program.toolpaths.size(), false), seen(program.toolpaths.size(), false);
  bool spindle = false;
  for (const ProgramLine& line : program.lines) {
    // The state is noted before the line itself is read, so an M3 on a tool's own first line does
    // not count as already running.
    if (validTool(program, line.tool) && !seen[static_cast<size_t>(line.tool)]) {
      seen[static_cast<size_t>(line.tool)] = true;
      on[static_cast<size_t>(line.tool)] = spindle;
    }
    if (line.text.empty() || isMarkerLine(line.text)) continue;
    // Without its comments, a line that only mentions M3 in a remark does not switch the spindle.
    const std::string s = stripComments(line.text);
    if (hasGcodeWord(s, "M3") || hasGcodeWord(s, "M4"))
      spindle = true;
    else if (hasGcodeWord(s, "M5") || hasGcodeWord(s, "M2") || hasGcodeWord(s, "M30"))
      spindle = false;
  }
  return on;
}

// One job tool's lines read again into a toolpath of its own, each move with its program line.
struct ToolRead {
  Toolpath toolpath;
  // Runs parallel to the toolpath's moves; -1 marks a move that no program line accounts for.
  std::vector<int32_t> moveLines;
};

// Joins the tool's lines into one text for the G-code reader, while textLines keeps the program
// index of each text line. Both must grow together, or moves would be tied to the wrong lines.
ToolRead readToolLines(const JobProgram& program, int32_t k, bool spindleOn, Vec3 start) {
  std::string text;
  std::vector<int32_t> textLines;
  // The spindle kept running from the tool before: its first moves cut.
  if (spindleOn) {
    text += "M4\n";
    textLines.push_back(-1);
  }
  for (size_t i = 0; i < program.lines.size(); ++i) {
    const ProgramLine& line = program.lines[i];
    if (line.tool != k || line.text.empty() || isMarkerLine(line.text)) continue;
    text += line.text;
    text += '\n';
    textLines.push_back(static_cast<int32_t>(i));
  }
  const ParsedGcode parsed = parseGcodeProgram(text, start);
  const ToolpathData& source = *program.toolpaths[static_cast<size_t>(k)];
  ToolRead out;
  out.toolpath = newToolpath(source.name, source.opKind, source.tool);
  ToolpathData& tp = *out.toolpath;
  tp.color = source.color;
  tp.colorSet = true;
  tp.homeX = start.x;
  tp.homeY = start.y;
  tp.homeZ = start.z;
  const bool laser = isLaserToolpath(tp);
  // NaN means each move keeps its own Z; it also stays NaN when the source toolpath has no cut to
  // take a height from.
  double flatZ = NAN, largestS = 0;
  if (laser) {
    tp.burnDepth = source.burnDepth;
    bool flat = true;
    for (const ProgramMove& m : parsed.moves) {
      if (std::abs(m.z - start.z) > 1e-9) flat = false;
      largestS = std::max(largestS, m.spindle);
    }
    // A 2D laser program has no Z of its own: it burns at the height of the job's first cut.
    if (flat)
      for (const Move& m : source.moves)
        if (m.kind != MoveKind::rapid) {
          flatZ = m.z;
          break;
        }
  }
  for (const ProgramMove& m : parsed.moves) {
    Move mv;
    mv.kind = m.kind;
    mv.x = m.x;
    mv.y = m.y;
    mv.z = std::isnan(flatZ) ? m.z : flatZ;
    mv.cx = m.cx;
    mv.cy = m.cy;
    mv.rate = m.feed;
    if (laser && mv.kind != MoveKind::rapid) {
      // Power is relative to the largest S among this tool's own moves: with a largest S of 1000,
      // S500 gives 50 percent.
      if (m.spindle > 0 && largestS > 0)
        mv.power = m.spindle / largestS * 100;
      else if (mv.kind == MoveKind::feed)
        mv.kind = MoveKind::rapid;  // the beam is off: a travel
    }
    tp.moves.push_back(mv);
    const bool known = m.line >= 1 && static_cast<size_t>(m.line) <= textLines.size();
    out.moveLines.push_back(known ? textLines[static_cast<size_t>(m.line) - 1] : -1);
  }
  return out;
}

// Carried from tool to tool, so that counts and distances run on over the whole job instead of
// starting again at each tool.
struct LiveCounters {
  int32_t simulated = 0;
  double length = 0;
};

// Expects lineFirstMove and lineLastMove to have been sized to the program already, since it
// writes to them by line index.
void appendLiveMoves(MachineJobsState& mj, StockSim& sim, const ToolRead& read, const std::array<float, 3>& colour,
                     int32_t k, LiveCounters& c) {
  for (const SimMoveTrace& t : appendToolpathMoves(sim, *read.toolpath, colour)) {
    LiveMove lm;
    lm.from = {t.fromX, t.fromY, t.fromZ};
    lm.to = {t.toX, t.toY, t.toZ};
    const bool known = t.sourceMove >= 0 && static_cast<size_t>(t.sourceMove) < read.moveLines.size();
    lm.segment = known ? read.moveLines[static_cast<size_t>(t.sourceMove)] : -1;
    lm.simIndex = t.simMove;
    // Taken before the counter goes up: after 7 simulated moves this one gets 7, and the next gets
    // 8 only if this one has a simulation index.
    lm.simDoneBefore = c.simulated;
    lm.noCut = t.rapid;
    lm.toolpath = k;
    lm.startDistance = c.length;
    const int32_t index = static_cast<int32_t>(mj.liveMoves.size());
    mj.liveMoves.push_back(lm);
    c.length += std::sqrt((t.toX - t.fromX) * (t.toX - t.fromX) + (t.toY - t.fromY) * (t.toY - t.fromY) +
                          (t.toZ - t.fromZ) * (t.toZ - t.fromZ));
    if (t.simMove != -1) ++c.simulated;
    if (lm.segment != -1) {
      const size_t line = static_cast<size_t>(lm.segment);
      // The first move is kept and the last overwritten, so a line that gives several moves ends
      // up with the range from first to last.
      if (mj.lineFirstMove[line] == -1) mj.lineFirstMove[line] = index;
      mj.lineLastMove[line] = index;
    }
  }
}

// Per program line: the tool in the spindle after it; a tool-change marker or M6 line loads its own.
std::vector<int32_t> toolsInSpindle(const JobProgram& program) {
  // Before any tool change, the spindle is taken to hold the tool of the first tagged line, or
  // tool 0 when no line has a valid one.
  int32_t spindle = program.toolpaths.empty() ? -1 : 0;
  for (const ProgramLine& line : program.lines)
    if (validTool(program, line.tool)) {
      spindle = line.tool;
      break;
    }
  std::vector<int32_t> out;
  out.reserve(program.lines.size());
  for (const ProgramLine& line : program.lines) {
    if (!line.text.empty() && validTool(program, line.tool)) {
      // Only markers whose text contains "tool" count as changes; other markers leave the spindle
      // as it is.
      const bool change = isMarkerLine(line.text) ? lowerText(line.text).find("tool") != std::string::npos
                                                  : hasGcodeWord(stripComments(line.text), "M6");
      if (change) spindle = line.tool;
    }
    // A line's own tag does not decide the result: for tags 0, 1, 1, 1 with the M6 on the third
    // line, the output is 0, 0, 1, 1.
    out.push_back(spindle);
  }
  return out;
}

}  // namespace

// The bars keep neighbouring numbers apart, so that 10 and 25 cannot read the same as 102 and 5.
std::string stockKey(AppContext& app) {
  const Job& job = app.document->job;
  const Bounds rect = stockRect(job);
  return formatVec2({rect.minX, rect.minY}) + "|" + formatFloat(job.width) + "|" + formatFloat(job.height) + "|" +
         formatFloat(jobStockTopZ(job)) + "|" + formatFloat(jobStockBottomZ(job)) + "|" +
         std::to_string(app.settings.simResolution) + "|" + materialSkinName(materialKind(app));
}

bool stockKeyMatches(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  return mj.jobSim && mj.liveEnabled && stockKey(app) == mj.jobStockKey;
}

void prepareJobSimulation(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  // Cleared first: a failure on the way leaves the job not loaded, and the next frame tries again.
  mj.liveEnabled = false;
  const Job& job = app.document->job;
  const Bounds rect = stockRect(job);
  if (mj.jobSim && !jobSimFitsStock(*mj.jobSim, job, rect)) {
    // The graphics resources are reached through the simulation object, so they are released
    // before it is destroyed.
    releaseSimGpu(*mj.jobSim);
    mj.jobSim.reset();
  }
  if (!mj.jobSim)
    mj.jobSim = newStockSim(rect.minX, rect.minY, job.width, job.height, jobStockBottomZ(job), jobStockTopZ(job),
                            app.settings.simResolution);
  StockSim& sim = *mj.jobSim;
  setSimMaterial(sim, materialKind(app));
  clearSimJob(sim);
  resetStock(sim);
  loadStartStock(sim, mj.startStock);

  const JobProgram none;
  // Holding a share of the job keeps the program alive until the end of this function; with no
  // job, an empty program gives empty tables.
  const std::shared_ptr<const JobProgram> held = mj.job;
  const JobProgram& program = held ? *held : none;
  mj.liveMoves.clear();
  mj.lineFirstMove.assign(program.lines.size(), -1);
  mj.lineLastMove.assign(program.lines.size(), -1);
  const std::vector<bool> spindleOn = spindleOnAtToolStarts(program);
  Vec3 start;
  if (!program.toolpaths.empty()) {
    const ToolpathData& first = *program.toolpaths.front();
    start = {first.homeX, first.homeY, first.homeZ};
  }
  LiveCounters counters;
  for (size_t k = 0; k < program.toolpaths.size(); ++k) {
    const int32_t tool = static_cast<int32_t>(k);
    const ToolRead read = readToolLines(program, tool, spindleOn[k], start);
    // The next tool starts where this one ended; a tool without moves passes its own start on
    // unchanged.
    if (!read.toolpath->moves.empty()) start = moveEnd(read.toolpath->moves.back());
    appendLiveMoves(mj, sim, read, program.toolpaths[k]->color, tool, counters);
  }
  mj.liveSimCount = counters.simulated;
  mj.jobStockKey = stockKey(app);
  mj.segmentToolpath = toolsInSpindle(program);
  resetLiveFollowing(app);
  // Set last, so stockKeyMatches cannot report true while the tables are only partly filled.
  mj.liveEnabled = true;
  app.redrawRequested = true;
}

StockSnapshot jobStartStock(AppContext& app, const std::vector<Toolpath>& toolpaths) {
  if (!app.document || !app.document->job.doubleSided || toolpaths.empty()) return {};
  const int32_t sheet = toolpaths.front()->sheet;
  // One null toolpath, one of another side or one of another sheet is enough to give an empty
  // snapshot.
  for (const Toolpath& tp : toolpaths)
    if (!tp || tp->side != 1 || tp->sheet != sheet) return {};
  return stockAfterTopSide(app, sheet);
}

}  // namespace mirsel
